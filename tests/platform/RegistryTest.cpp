#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include "platform/Registry.h"

namespace ok {
namespace {

// GoogleTest builds a new fixture object for each test, so each starts with an empty folder and
// sees no keys written by another.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("user"))).constData(), 1);
        setenv("OK_SYSTEM_CONFIG_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("system"))).constData(), 1);
    }
    QTemporaryDir m_dir;
};

const QString kKey = QStringLiteral("Software\\Local AppWizard-Generated Applications\\Ostrik Kestrana");

TEST_F(RegistryTest, WritesAndReadsBack)
{
    EXPECT_EQ(
        WriteRegistryString(RegistryRoot::CurrentUser, kKey, QStringLiteral("CheckWindow"), QStringLiteral("1234")), 1);
    QString text;
    EXPECT_EQ(ReadRegistryString(RegistryRoot::CurrentUser, kKey, QStringLiteral("CheckWindow"), &text), 1);
    EXPECT_EQ(text, QStringLiteral("1234"));
    // The roots are separate.
    text = QStringLiteral("unchanged");
    EXPECT_EQ(ReadRegistryString(RegistryRoot::LocalMachine, kKey, QStringLiteral("CheckWindow"), &text), 0);
    EXPECT_EQ(text, QStringLiteral("unchanged"));
}

// Both cases return 0, and only the text tells them apart: a missing key leaves it alone, while a
// missing value in an existing key empties it.
TEST_F(RegistryTest, MissingKeyKeepsTextMissingValueEmptiesIt)
{
    QString text = QStringLiteral("caller's");
    EXPECT_EQ(
        ReadRegistryString(RegistryRoot::CurrentUser, QStringLiteral("Software\\None"), QStringLiteral("v"), &text), 0);
    EXPECT_EQ(text, QStringLiteral("caller's"));

    ASSERT_EQ(WriteRegistryString(RegistryRoot::CurrentUser, kKey, QStringLiteral("a"), QStringLiteral("1")), 1);
    EXPECT_EQ(ReadRegistryString(RegistryRoot::CurrentUser, kKey, QStringLiteral("missing"), &text), 0);
    EXPECT_EQ(text, QString());
    // A parent of a written key exists too.
    text = QStringLiteral("x");
    EXPECT_EQ(ReadRegistryString(RegistryRoot::CurrentUser,
                                 QStringLiteral("Software\\Local AppWizard-Generated Applications"),
                                 QStringLiteral("missing"), &text),
              0);
    EXPECT_EQ(text, QString());
}

// The limit is 512 characters: 512 are read in full, 513 are refused and not cut short. The
// refusal also empties the text, which still held the 512 characters of the read before. Writing
// has no such limit at this length.
TEST_F(RegistryTest, ValueLongerThanTheReadBufferIsRefused)
{
    ASSERT_EQ(
        WriteRegistryString(RegistryRoot::CurrentUser, kKey, QStringLiteral("fits"), QString(512, QLatin1Char('a'))),
        1);
    ASSERT_EQ(
        WriteRegistryString(RegistryRoot::CurrentUser, kKey, QStringLiteral("long"), QString(513, QLatin1Char('a'))),
        1);
    QString text;
    EXPECT_EQ(ReadRegistryString(RegistryRoot::CurrentUser, kKey, QStringLiteral("fits"), &text), 1);
    EXPECT_EQ(text.size(), 512);
    EXPECT_EQ(ReadRegistryString(RegistryRoot::CurrentUser, kKey, QStringLiteral("long"), &text), 0);
    EXPECT_EQ(text, QString());
}

}  // namespace
}  // namespace ok
