#pragma once
// The real scheduler program run on a test data root with short timer
// periods and its trace on standard error.

#include "platform/Folders.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QString>

#include <csignal>

namespace ok::test {

inline QString TollwickProgramPath() {
    const QString folder = qEnvironmentVariable("OK_PROGRAM_DIR");
    if (!folder.isEmpty()) return JoinPath(folder, QStringLiteral("Tollwick"));
    return QStringLiteral(OK_TOLLWICK_PROGRAM);
}

class TollwickProgram {
public:
    TollwickProgram(const QString& dataRoot, const QString& dcCa, const QString& smtpCa) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("OSTRIK_DATA_DIR", dataRoot);
        env.insert("OSTRIK_SMTP_CA_FILE", smtpCa);
        env.insert("LDAPTLS_CACERT", dcCa);
        env.insert("OK_TOLLWICK_PERIODS_MS", "200,500,500");
        m_process.setProcessEnvironment(env);
        m_process.setProgram(TollwickProgramPath());
        m_process.setArguments({"-v"});
    }
    ~TollwickProgram() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool Start() {
        m_process.start();
        return m_process.waitForStarted(10000);
    }
    bool IsRunning() const { return m_process.state() == QProcess::Running; }
    // Waits until the trace holds LINE at least COUNT times.
    bool WaitForTrace(const QString& line, int count, int timeoutMs) {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            Read();
            if (output.count(line) >= count) return true;
            if (timer.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning) return false;
            m_process.waitForReadyRead(200);
        }
    }
    // SIGTERM; true when the program ended by itself with exit code 0. A
    // program that has already ended is not signalled: its process id is 0
    // then, and kill(0, ...) would signal the whole process group.
    bool Stop() {
        const qint64 pid = m_process.processId();
        if (m_process.state() != QProcess::Running || pid <= 0) {
            Read();
            return false;
        }
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        const bool ended = m_process.waitForFinished(15000);
        Read();
        return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    QString output;

private:
    void Read() { output += QString::fromLocal8Bit(m_process.readAllStandardError()); }
    QProcess m_process;
};

}  // namespace ok::test
