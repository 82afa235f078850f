/*
 * Checks finding files and folders whose stored names differ in case from the names asked for, and
 * listing a folder in a stable order. The tests create names that differ only in case, so they
 * need a case-sensitive file system.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/CaseInsensitivePath.h"

namespace ok {
namespace {

TEST(CaseInsensitivePath, PrefersExactNameThenAnyCase)
{
    QTemporaryDir dir;
    QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("info/Sales/AdsCheckinfo")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("info/sales")));
    QFile(dir.filePath(QStringLiteral("info/Sales/AdsCheckinfo/AdsCheckinfofile"))).open(QIODevice::WriteOnly);

    const QString info = dir.filePath(QStringLiteral("info"));
    EXPECT_EQ(ResolveNameIgnoringCase(info, QStringLiteral("sales")), QStringLiteral("sales"));
    EXPECT_EQ(ResolveNameIgnoringCase(info, QStringLiteral("Sales")), QStringLiteral("Sales"));
    EXPECT_EQ(ResolveNameIgnoringCase(info, QStringLiteral("SALES")),
              QStringLiteral("Sales"));  // sorted: "Sales" < "sales"
    // No match gives an empty string here, unlike ResolvePathIgnoringCase below.
    EXPECT_EQ(ResolveNameIgnoringCase(info, QStringLiteral("hr")), QString());

    // Each part is looked up inside the folder found for the part before it: INFO gives info, then
    // SALES gives Sales, and so on.
    EXPECT_EQ(ResolvePathIgnoringCase(dir.path(), {QStringLiteral("INFO"), QStringLiteral("SALES"),
                                                   QStringLiteral("adscheckinfo"), QStringLiteral("AdsCheckinfoFile")}),
              dir.filePath(QStringLiteral("info/Sales/AdsCheckinfo/AdsCheckinfofile")));
    // A part without a match is kept as given, so the result can name something yet to be created.
    EXPECT_EQ(ResolvePathIgnoringCase(dir.path(), {QStringLiteral("info"), QStringLiteral("New")}),
              dir.filePath(QStringLiteral("info/New")));
}

TEST(CaseInsensitivePath, ListsFoldersOrFilesSortedIgnoringCase)
{
    QTemporaryDir dir;
    QDir root(dir.path());
    // "Alpha" and "ALPHA" are equal when case is ignored, so the exact spelling decides and
    // "ALPHA" comes first, whatever the creation order.
    for (const char* name : {"beta", "Alpha", "gamma", "ALPHA"}) root.mkdir(QString::fromLatin1(name));
    QFile(dir.filePath(QStringLiteral("afile"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(ListEntriesSorted(dir.path(), EntryKind::Folders),
              (QStringList{QStringLiteral("ALPHA"), QStringLiteral("Alpha"), QStringLiteral("beta"),
                           QStringLiteral("gamma")}));
    EXPECT_EQ(ListEntriesSorted(dir.path(), EntryKind::Files), QStringList{QStringLiteral("afile")});
    EXPECT_TRUE(ListEntriesSorted(dir.filePath(QStringLiteral("none")), EntryKind::Files).isEmpty());
}

}  // namespace
}  // namespace ok
