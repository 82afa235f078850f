#pragma once
// A TCP proxy between a program under test and a real peer (the test DC or
// SMTP server) that can refuse, slow down or cut connections
// (tests/fixtures/tcp_proxy.py). It runs while the object lives.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace ok::test {

struct ProxyFaults {
    int refuseFirst = 0;            // reset the first N connections at once
    QString refuseWhileFileExists;  // reset connections at once while this file exists
    int delayMs = 0;                // hold back every chunk of the peer's replies
    bool promptAfterData = false;   // with delayMs: the reply to a message's end passes at once (plain SMTP)
    // With delayMs: requests pass at once, also while a reply is held, so
    // requests sent together travel together; each request chunk is logged
    // ("ask N") and a run of them that a "pass N" follows is one round trip.
    bool requestsAtOnce = false;
    std::optional<int> cutAfterBytes;  // reset a connection once the peer sent more than this
    std::optional<int> cutTimes;       // only this many connections are cut or held (default: all)
    // Once the peer sent more than this on a connection, nothing more of its
    // replies goes through until the program closes it ("connection N held",
    // then "connection N closed by the client" in the log).
    std::optional<int> holdAfterBytes;
    // The peer's replies pass one byte every dripMs ("connection N drips");
    // such a connection is reset after 60 s.
    int dripMs = 0;
    // With dripMs: the peer's first N replies (chunks it sends) on a
    // connection pass whole, the drip begins after them (a server that
    // answers StartTLS and then drips its handshake).
    int dripAfterReplies = 0;
    int faultyFrom = 1;  // dripMs, cutAfterBytes and holdAfterBytes apply from connection N on
    QString listenHost;  // the address to listen on (default: TestLoopbackAddress(), Fixtures.h)
};

// Starts a helper script that listens on a free port and writes "PORT <n>"
// (tests/fixtures), with ARGUMENTS after the script; returns the port, or 0
// (the failure reported with ADD_FAILURE). The script ends when its input closes.
int StartPortScript(QProcess& process, const QString& script, const QStringList& arguments);
// Closes the script's input and waits for its end (killing it when it lingers).
void StopPortScript(QProcess& process);

class TcpProxy {
public:
    // Starts the proxy towards HOST:PORT; Port() is 0 when it did not start
    // (the failure is reported with ADD_FAILURE).
    TcpProxy(const QString& host, int port, const ProxyFaults& faults);
    ~TcpProxy();
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    int Port() const { return m_port; }
    // "<listen host>:<port>"
    QString Address() const;
    // The proxy's own account of the connections ("connection 1 refused", ...).
    QString Log();
    // The account so far, after waiting at most WAIT_MS for more of it.
    QString LogSoFar(int waitMs);

private:
    QProcess m_process;
    QString m_host;
    int m_port = 0;
    QString m_log;
};

}  // namespace ok::test
