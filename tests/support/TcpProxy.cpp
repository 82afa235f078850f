#include "support/TcpProxy.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>

namespace ok::test {

TcpProxy::TcpProxy(const QString& host, int port, const ProxyFaults& faults)
{
    QStringList args{QStringLiteral(OK_TCP_PROXY_SCRIPT), QStringLiteral("--target"),
                     host + QLatin1Char(':') + QString::number(port)};
    if (faults.refuseFirst > 0) args << QStringLiteral("--refuse-first") << QString::number(faults.refuseFirst);
    if (!faults.refuseWhileFileExists.isEmpty())
        args << QStringLiteral("--refuse-while") << faults.refuseWhileFileExists;
    if (faults.delayMs > 0) args << QStringLiteral("--delay-ms") << QString::number(faults.delayMs);
    if (faults.promptAfterData) args << QStringLiteral("--prompt-after-data");
    if (faults.cutAfterBytes) args << QStringLiteral("--cut-after-bytes") << QString::number(*faults.cutAfterBytes);
    if (faults.holdAfterBytes) args << QStringLiteral("--hold-after-bytes") << QString::number(*faults.holdAfterBytes);
    if (faults.cutTimes) args << QStringLiteral("--cut-times") << QString::number(*faults.cutTimes);
    m_process.start(QStringLiteral("/usr/bin/python3"), args);
    if (!m_process.waitForStarted(10000)) {
        ADD_FAILURE() << "the TCP proxy did not start: " << m_process.errorString().toStdString();
        return;
    }
    const QDeadlineTimer deadline(10000);
    QByteArray out;
    while (!out.contains('\n') && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        out += m_process.readAllStandardOutput();
    }
    if (out.startsWith("PORT ")) m_port = out.mid(5).trimmed().toInt();
    m_process.setReadChannel(QProcess::StandardError);
    if (m_port == 0) ADD_FAILURE() << "the TCP proxy gave no port: " << m_process.readAllStandardError().toStdString();
}

TcpProxy::~TcpProxy()
{
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.closeWriteChannel();  // the proxy ends when its input closes
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString TcpProxy::Address() const { return QStringLiteral("127.0.0.1:") + QString::number(m_port); }

QString TcpProxy::Log()
{
    while (m_process.waitForReadyRead(100)) m_log += QString::fromLocal8Bit(m_process.readAllStandardError());
    m_log += QString::fromLocal8Bit(m_process.readAllStandardError());
    return m_log;
}

QString TcpProxy::LogSoFar(int waitMs)
{
    m_process.waitForReadyRead(waitMs);
    m_log += QString::fromLocal8Bit(m_process.readAllStandardError());
    return m_log;
}

}  // namespace ok::test
