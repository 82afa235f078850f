#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace ok::test {

// Every mail test gets its own data root and a program folder whose
// "Quillary" is the recording fake; the SMTP server is a closed port unless a
// test sets another, so the external program is the way that decides.
class MailTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The fake's behaviour for the next start.
    void SetFakeExitCode(int code);
    void SetFakeSleepMs(int ms);

    bool FakeRan() const;
    QStringList FakeArguments() const;  // argument 0 included
    QByteArray FakeJobBytes() const;    // the job file as the fake found it
    QString FakeJobMode() const;        // its permission bits ("600") or "missing"
    QByteArray FakeHandedJob() const;   // the job file as read from the descriptor it inherited
    QString FakeFilesFolder() const;    // the folder handed over for the mail's files, or "none"
    QString JobFolder() const;          // <data root>/Temp Data/maildata

    QString WriteFile(const QString& relativePath, const QByteArray& bytes) const;
    QString DataRoot() const { return m_data.path(); }
    QString RecordFolder() const { return m_record.path(); }

    static constexpr int kClosedPort = 1;  // connections are refused at once

    QTemporaryDir m_data;
    QTemporaryDir m_program;
    QTemporaryDir m_record;
};

QByteArray Utf16(const QString& text);

}  // namespace ok::test
