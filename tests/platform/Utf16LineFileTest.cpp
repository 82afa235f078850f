/*
 * Checks UTF-16 text from its bytes up to files on disk: encoding, splitting into lines, replacing
 * a file and reporting failures. Text goes out through WriteText and comes back through ReadText,
 * and one test also compares the raw bytes, since a round trip alone would hide an error made
 * alike in both directions. Tests that touch the disk use a temporary folder of their own.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/Utf16LineFile.h"

namespace ok {
namespace {

TEST(Utf16LineFile, EncodesLittleEndianWithoutByteOrderMark)
{
    const QByteArray bytes = Utf16LineFile::Encode(QStringLiteral("A\n\u0104"));
    // The low byte comes first, so U+0104 is 04 01. The length 6 is needed because the text holds
    // zero bytes, and the first would otherwise end it.
    EXPECT_EQ(bytes, QByteArray("A\0\n\0\x04\x01", 6));
    EXPECT_EQ(Utf16LineFile::Decode(bytes), QStringLiteral("A\n\u0104"));
    // An odd trailing byte is not half a character.
    EXPECT_EQ(Utf16LineFile::Decode(QByteArray("A\0B", 3)), QStringLiteral("A"));
}

TEST(Utf16LineFile, ReaderSplitsAtLineFeedKeepsCarriageReturnAndReadsEmptyPastTheEnd)
{
    Utf16LineReader reader(QStringLiteral("one\r\ntwo\n\nlast"));
    EXPECT_EQ(reader.ReadLine(), QStringLiteral("one\r"));
    EXPECT_EQ(reader.ReadLine(), QStringLiteral("two"));
    // A blank line and a read past the end both give empty text; only AtEnd tells them apart.
    EXPECT_EQ(reader.ReadLine(), QString());
    EXPECT_EQ(reader.ReadLine(), QStringLiteral("last"));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.ReadLine(), QString());
    EXPECT_EQ(reader.ReadLine(), QString());
}

TEST(Utf16LineFile, WritesAtomicallyOwnerOnlyAndReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings"));
    // With true, the last line gets a line feed too: "a\nb\n", four characters and so eight bytes
    // in the file.
    const QString text = Utf16LineFile::JoinLines({QStringLiteral("a"), QStringLiteral("b")}, true);
    ASSERT_TRUE(Utf16LineFile::WriteText(path, text));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("a\0\n\0b\0\n\0", 8));
    EXPECT_EQ(Utf16LineFile::ReadText(path).value(), text);

    // Rewriting replaces the content whole.
    ASSERT_TRUE(Utf16LineFile::WriteText(path, QStringLiteral("1")));
    EXPECT_EQ(Utf16LineFile::ReadText(path).value(), QStringLiteral("1"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // no temporary file left
}

TEST(Utf16LineFile, ReportsFailuresAndRefusesSymbolicLinks)
{
    QTemporaryDir dir;
    QString error;
    // A missing parent folder is not created; the write fails and the error names the path.
    EXPECT_FALSE(Utf16LineFile::WriteText(dir.filePath(QStringLiteral("missing/file")), QStringLiteral("x"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing/file")));
    EXPECT_FALSE(Utf16LineFile::ReadText(dir.filePath(QStringLiteral("none"))).has_value());

    const QString target = dir.filePath(QStringLiteral("target"));
    ASSERT_TRUE(Utf16LineFile::WriteText(target, QStringLiteral("keep")));
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_FALSE(Utf16LineFile::WriteText(link, QStringLiteral("overwrite")));
    // The link is neither followed nor is its target changed.
    EXPECT_EQ(Utf16LineFile::ReadText(target).value(), QStringLiteral("keep"));

    // After a failed Open the reader still answers with empty lines, so callers must check what
    // Open returns.
    Utf16LineReader reader;
    EXPECT_FALSE(reader.Open(dir.filePath(QStringLiteral("none"))));
    EXPECT_EQ(reader.ReadLine(), QString());
}

}  // namespace
}  // namespace ok
