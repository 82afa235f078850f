/*
 * Starts helper scripts that report the port they listen on, and wraps one of them as a proxy with
 * chosen faults. StartPortScript waits for the port line, the constructor turns ProxyFaults into
 * arguments, and the destructor ends the script by closing its input. What the script writes to
 * standard error gathers in m_log, which both log methods extend and return.
 */
#include "support/TcpProxy.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>

namespace ok::test {

int StartPortScript(QProcess& process, const QString& script, const QStringList& arguments)
{
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + arguments);
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << script.toStdString() << " did not start: " << process.errorString().toStdString();
        return 0;
    }
    const QDeadlineTimer deadline(10000);
    QByteArray out;
    // Output may come in pieces, so reading goes on until a line is whole. A script that exits
    // early ends the wait before the ten seconds are over.
    while (!out.contains('\n') && !deadline.hasExpired() && process.state() == QProcess::Running) {
        process.waitForReadyRead(200);
        out += process.readAllStandardOutput();
    }
    // "PORT 4389" gives 4389; other text gives 0, which stands for failure.
    const int port = out.startsWith("PORT ") ? out.mid(5).trimmed().toInt() : 0;
    // From here on waitForReadyRead, which the log methods use, answers to standard error and not
    // to standard output.
    process.setReadChannel(QProcess::StandardError);
    if (port == 0)
        ADD_FAILURE() << script.toStdString() << " gave no port: " << process.readAllStandardError().toStdString();
    return port;
}

void StopPortScript(QProcess& process)
{
    if (process.state() == QProcess::NotRunning) return;
    process.closeWriteChannel();  // the script ends when its input closes
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

TcpProxy::TcpProxy(const QString& host, int port, const ProxyFaults& faults)
    : m_host(faults.listenHost.isEmpty() ? TestLoopbackAddress() : faults.listenHost)
{
    QStringList args{QStringLiteral("--target"), host + QLatin1Char(':') + QString::number(port)};
    if (faults.refuseFirst > 0) args << QStringLiteral("--refuse-first") << QString::number(faults.refuseFirst);
    if (!faults.refuseWhileFileExists.isEmpty())
        args << QStringLiteral("--refuse-while") << faults.refuseWhileFileExists;
    if (faults.delayMs > 0) args << QStringLiteral("--delay-ms") << QString::number(faults.delayMs);
    if (faults.promptAfterData) args << QStringLiteral("--prompt-after-data");
    if (faults.requestsAtOnce) args << QStringLiteral("--requests-at-once");
    // This and the next two are optionals, so a 0 that was set is passed on, while a 0 in the
    // plain counts adds no argument.
    if (faults.cutAfterBytes) args << QStringLiteral("--cut-after-bytes") << QString::number(*faults.cutAfterBytes);
    if (faults.holdAfterBytes) args << QStringLiteral("--hold-after-bytes") << QString::number(*faults.holdAfterBytes);
    if (faults.cutTimes) args << QStringLiteral("--cut-times") << QString::number(*faults.cutTimes);
    if (faults.dripMs > 0) args << QStringLiteral("--drip-ms") << QString::number(faults.dripMs);
    if (faults.dripAfterReplies > 0)
        args << QStringLiteral("--drip-after-replies") << QString::number(faults.dripAfterReplies);
    if (faults.faultyFrom > 1) args << QStringLiteral("--faulty-from") << QString::number(faults.faultyFrom);
    args << QStringLiteral("--listen") << m_host;
    m_port = StartPortScript(m_process, QStringLiteral(OK_TCP_PROXY_SCRIPT), args);
}

TcpProxy::~TcpProxy() { StopPortScript(m_process); }

QString TcpProxy::Address() const { return m_host + QLatin1Char(':') + QString::number(m_port); }

// Returns once the script has been quiet for 100 ms, so steady output keeps it waiting.
QString TcpProxy::Log()
{
    while (m_process.waitForReadyRead(100)) m_log += QString::fromLocal8Bit(m_process.readAllStandardError());
    m_log += QString::fromLocal8Bit(m_process.readAllStandardError());
    return m_log;
}

// Waits once, and no longer than the first new output, so it can return while the script is still
// writing.
QString TcpProxy::LogSoFar(int waitMs)
{
    m_process.waitForReadyRead(waitMs);
    m_log += QString::fromLocal8Bit(m_process.readAllStandardError());
    return m_log;
}

}  // namespace ok::test
