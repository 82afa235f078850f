#pragma once

// Starts srv_dns.py (a tiny DNS server answering one SRV name) and points the
// DC lookup at it for the test's lifetime.

#include "common/directory/DcLocator.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace ok::test {

class DnsTestServer {
public:
    DnsTestServer(const QString& name, const QStringList& records)
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments(QStringList{QStringLiteral(OK_DIRECTORY_TEST_DIR "/srv_dns.py"), name} + records);
        m_process.start();
        // Waiting for output matters as much as waiting for the start, because the port is read
        // next. On failure the lookup setting stays as it was.
        if (!m_process.waitForStarted(10000) || !m_process.waitForReadyRead(10000)) {
            ADD_FAILURE() << "the test DNS server did not start";
            return;
        }
        const quint16 port = static_cast<quint16>(m_process.readLine().trimmed().toUInt());
        SetDcLocatorDnsServer(DnsServerAddress{QStringLiteral("127.0.0.1"), port});
    }
    ~DnsTestServer()
    {
        SetDcLocatorDnsServer(std::nullopt);
        // Closing the script's standard input asks it to exit; kill follows only after 5 seconds.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    DnsTestServer(const DnsTestServer&) = delete;
    DnsTestServer& operator=(const DnsTestServer&) = delete;

private:
    QProcess m_process;
};

}  // namespace ok::test
