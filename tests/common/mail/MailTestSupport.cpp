/*
 * Sets up the process-wide state a mail test runs under and reads back what the fake mail program
 * recorded. Environment variables tell the fake where to record and how to end, so they must be
 * set before the send that starts it. The accessors then read the files it left in the record
 * folder.
 */
#include "MailTestSupport.h"

#include "common/mail/ExternalMailProgram.h"
#include "platform/Folders.h"
#include "platform/Utf16LineFile.h"
#include "support/TestFiles.h"

#include <QFileInfo>

namespace ok::test {

void MailTest::SetUp()
{
    ASSERT_TRUE(m_data.isValid() && m_program.isValid() && m_record.isValid());
    qputenv("OSTRIK_DATA_DIR", m_data.path().toLocal8Bit());
    qputenv("FAKE_QUILLARY_DIR", m_record.path().toLocal8Bit());
    // Exit code 1 is what a sender counts as success; a test that wants the program to fail sets
    // 0.
    SetFakeExitCode(1);
    SetFakeSleepMs(0);
    ASSERT_TRUE(
        QFile::link(QStringLiteral(FAKE_QUILLARY_PATH), JoinPath(m_program.path(), QStringLiteral("Quillary"))));
    SetProgramFolderOverride(m_program.path());
}

// The override is process-wide, while the folder it names goes away with the fixture.
void MailTest::TearDown()
{
    SetProgramFolderOverride(QString());
    mail::SetExternalMailProgramTimeout(std::chrono::milliseconds(0));
    qunsetenv("OSTRIK_DATA_DIR");
}

void MailTest::SetFakeExitCode(int code) { qputenv("FAKE_QUILLARY_EXIT", QByteArray::number(code)); }
void MailTest::SetFakeSleepMs(int ms) { qputenv("FAKE_QUILLARY_SLEEP_MS", QByteArray::number(ms)); }

// Nothing removes args.txt within a test, so this stays true after the first run.
bool MailTest::FakeRan() const { return QFileInfo::exists(JoinPath(RecordFolder(), QStringLiteral("args.txt"))); }

QStringList MailTest::FakeArguments() const
{
    QString text = QString::fromLocal8Bit(ReadFileBytes(JoinPath(RecordFolder(), QStringLiteral("args.txt"))));
    // Only one line end goes, so an empty last argument survives: "SCH\n\n" gives "SCH" and "".
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text.split(QLatin1Char('\n'));
}

QByteArray MailTest::FakeJobBytes() const { return ReadFileBytes(JoinPath(RecordFolder(), QStringLiteral("job.bin"))); }
QString MailTest::FakeJobMode() const
{
    return QString::fromLatin1(ReadFileBytes(JoinPath(RecordFolder(), QStringLiteral("jobmode.txt"))));
}
QByteArray MailTest::FakeHandedJob() const
{
    return ReadFileBytes(JoinPath(RecordFolder(), QStringLiteral("handed-job.bin")));
}
QString MailTest::FakeFilesFolder() const
{
    return QString::fromLocal8Bit(ReadFileBytes(JoinPath(RecordFolder(), QStringLiteral("files-folder.txt"))));
}
QString MailTest::JobFolder() const
{
    return JoinPath({DataRoot(), QStringLiteral("Temp Data"), QStringLiteral("maildata")});
}

QString MailTest::WriteFile(const QString& relativePath, const QByteArray& bytes) const
{
    const QString path = JoinPath(DataRoot(), relativePath);
    EXPECT_TRUE(WriteFileBytes(path, bytes)) << path.toStdString();
    return path;
}

QByteArray Utf16(const QString& text) { return Utf16LineFile::Encode(text); }

}  // namespace ok::test
