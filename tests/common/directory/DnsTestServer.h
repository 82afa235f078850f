#pragma once

// Starts srv_dns.py (a tiny DNS server answering one SRV name) and points the
// DC lookup at it for the test's lifetime.

#include "common/directory/DcLocator.h"
#include "support/Fixtures.h"
#include "support/TestProcess.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace ok::test {

class DnsTestServer {
public:
    DnsTestServer(const QString& name, const QStringList& records)
        : m_process(
              QStringLiteral("/usr/bin/python3"),
              QStringList{QStringLiteral(OK_DIRECTORY_TEST_DIR "/srv_dns.py"), TestLoopbackAddress(), name} + records)
    {
        if (!m_process.Start() || !m_process.process.waitForReadyRead(10000)) {
            ADD_FAILURE() << "the test DNS server did not start";
            return;
        }
        const quint16 port = static_cast<quint16>(m_process.process.readLine().trimmed().toUInt());
        SetDcLocatorDnsServer(DnsServerAddress{TestLoopbackAddress(), port});
    }
    ~DnsTestServer()
    {
        SetDcLocatorDnsServer(std::nullopt);
        // It ends when its input closes; one that does not is killed.
        m_process.process.closeWriteChannel();
        m_process.process.waitForFinished(5000);
    }
    DnsTestServer(const DnsTestServer&) = delete;
    DnsTestServer& operator=(const DnsTestServer&) = delete;

private:
    TestProcess m_process;
};

}  // namespace ok::test
