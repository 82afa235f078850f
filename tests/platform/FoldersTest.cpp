/*
 * Checks the path helpers: which names may serve as a single folder name, how parts are joined,
 * where the data folder is taken from and how private folders are made.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

#include "platform/Folders.h"

namespace ok {
namespace {

TEST(Folders, SafePathComponents)
{
    const struct {
        const char16_t* name;
        bool safe;
    } cases[] = {
        {u"SALES", true}, {u"Weekly report", true}, {u"żółć", true}, {u"", false},
        {u".", false},    {u"..", false},           {u"a/b", false}, {u"a\\b", false},
        {u"a\nb", false}, {u"a\tb", false},         {u"...", true},  {u"a\u007fb", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSafePathComponent(QString::fromUtf16(c.name)), c.safe);
    // A zero character needs its own check: fromUtf16 without a length would stop at it and test
    // the empty string instead.
    EXPECT_FALSE(IsSafePathComponent(QString(QChar(u'\0'))));
}

TEST(Folders, JoinsWithoutDoubledSeparators)
{
    EXPECT_EQ(JoinPath(QStringLiteral("/a/"), QStringLiteral("/b")), QStringLiteral("/a/b"));
    EXPECT_EQ(JoinPath({QStringLiteral("/a"), QStringLiteral("info"), QStringLiteral("D")}),
              QStringLiteral("/a/info/D"));
    // An empty first part must not turn a relative path into an absolute one.
    EXPECT_EQ(JoinPath(QString(), QStringLiteral("b")), QStringLiteral("b"));
}

TEST(Folders, DataRootFollowsEnvironmentElseProgramFolder)
{
    SetProgramFolderOverride(QStringLiteral("/opt/ok/"));
    unsetenv("OSTRIK_DATA_DIR");
    EXPECT_EQ(ProgramFolder(), QStringLiteral("/opt/ok"));
    EXPECT_EQ(DataRoot(), QStringLiteral("/opt/ok"));
    setenv("OSTRIK_DATA_DIR", "/var/lib/ok/", 1);
    EXPECT_EQ(DataRoot(), QStringLiteral("/var/lib/ok"));
    unsetenv("OSTRIK_DATA_DIR");
    // The environment and the override outlast this test, so both are reset; with an empty
    // override, ProgramFolder again names a real folder.
    SetProgramFolderOverride(QString());
    EXPECT_TRUE(QFileInfo(ProgramFolder()).isDir());
}

TEST(Folders, OwnerOnlyFolders)
{
    QTemporaryDir dir;
    const QString nested = dir.filePath(QStringLiteral("a/b/c"));
    ASSERT_TRUE(MakeOwnerOnlyFolder(nested));
    EXPECT_EQ(
        QFileInfo(nested).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther), 0);
    EXPECT_TRUE(MakeOwnerOnlyFolder(nested));  // already there
}

}  // namespace
}  // namespace ok
