// The PDF file structure: objects, offsets, cross-reference table, trailer,
// deflated contents, and what happens to the file on success and failure.

#include "PdfProbe.h"
#include "common/reportdocs/CVerdanePdfParser.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace ok {
namespace {

using test::PdfObjectOffset;

// A report with ROWS single-line rows of four plain cells.
QByteArray WriteReport(const QString& path, int rows)
{
    // Follows the order of calls a complete report takes: create, begin, header, rows, close. The
    // bytes are read only after ClosePdfFile, because until then the path does not hold the new
    // report. The EXPECT checks do not stop this helper, so a failed close also shows up in the
    // caller's checks.
    CVerdanePdfParser pdf;
    EXPECT_TRUE(pdf.CreatePdfFile(path));
    pdf.BeginReport(QStringLiteral("Password Never Expire Users Report"), QStringLiteral("17-Dec-2026,09:05 AM"),
                    QStringLiteral("EXAMPLE.TEST"), QStringLiteral("All"));
    pdf.WriteTableHeader({QStringLiteral("Name"), QStringLiteral("OU Name"), QStringLiteral("Email Address"),
                          QStringLiteral("Password Last Set")});
    // The third cell is a null QString, so each row also takes an empty email cell through the
    // writer.
    for (int i = 0; i < rows; ++i)
        pdf.WriteTableRow({QStringLiteral("user%1").arg(i), QStringLiteral("CN=Users"), QString(),
                           QStringLiteral("01/02/2026 10:11:12")});
    EXPECT_TRUE(pdf.ClosePdfFile()) << pdf.LastError().toStdString();
    EXPECT_EQ(test::QpdfCheck(path), 0);
    return test::ReadFileBytes(path);
}

TEST(PdfWriter, OnePageReportHasTheFixedObjectLayout)
{
    test::TempDir dir;
    const QString path = dir.FilePath(QStringLiteral("one.pdf"));
    const QByteArray pdf = WriteReport(path, 3);

    EXPECT_TRUE(pdf.startsWith(
        "%PDF-1.4\n5 0 obj\r\n<< /Type /Font\r\n/Subtype /Type1\r\n/BaseFont /Times-Roman\r\n>>endobj\r\n"));
    // The version line is 9 bytes long, so object 5 starts at offset 9. The font object matched
    // above takes 76 bytes, which puts object 6 at 85. One changed line end would shift every
    // later offset.
    EXPECT_EQ(PdfObjectOffset(pdf, 5), 9);
    EXPECT_EQ(PdfObjectOffset(pdf, 6), 85);
    EXPECT_EQ(PdfObjectOffset(pdf, 19), 1109);
    EXPECT_EQ(PdfObjectOffset(pdf, 20) - PdfObjectOffset(pdf, 19), 279);
    EXPECT_EQ(pdf.count("/Encoding"), 0) << "plain ASCII keeps the standard fonts as they are";

    // File order: fonts, page, content, page tree, catalog.
    qsizetype previous = 0;
    for (unsigned object : {5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 20u, 3u, 1u}) {
        const qsizetype at = PdfObjectOffset(pdf, object);
        EXPECT_GT(at, previous) << "object " << object;
        previous = at;
    }

    // The heading is 10 bytes long, so entry 0 starts at xref + 10. Objects 0 to 20 make 21
    // entries.
    const qsizetype xref = pdf.indexOf("xref\n0 21\n");
    ASSERT_GT(xref, 0);
    const QByteArray entries = pdf.mid(xref + 10, 21 * 20);
    for (int i = 0; i < 21; ++i) {
        const QByteArray entry = entries.mid(i * 20, 20);
        // Numbers 2 and 4 are not used by any object, so they are marked free like entry 0. Both
        // kinds of entry must be exactly 20 bytes, since readers find entry n by multiplying: a
        // free one ends in blank and LF, a used one in CR and LF.
        if (i == 0 || i == 2 || i == 4) {
            EXPECT_EQ(entry, "0000000000 65535 f \n") << i;
        } else {
            EXPECT_EQ(entry, QByteArray::number(PdfObjectOffset(pdf, i)).rightJustified(10, '0') + " 00000 n\r\n") << i;
        }
    }
    EXPECT_EQ(entries.mid(5 * 20, 20), "0000000009 00000 n\r\n");
    EXPECT_TRUE(pdf.endsWith("trailer\r\n<<\r\n/Size 21\r\n/Root 1 0 R \r\n>>\r\nstartxref\r\n" +
                             QByteArray::number(xref) + "\r\n%%EOF\n"));

    // /Length counts exactly the compressed bytes before "\r\nendstream".
    const QByteArray stream = test::PdfStreamBytes(pdf, 20);
    // The 8 added below is the length of "stream" with its CR LF, so the sum is where the data
    // ends.
    const qsizetype streamEnd = pdf.indexOf("\r\nendstream\r\nendobj\r\n", PdfObjectOffset(pdf, 20));
    EXPECT_EQ(pdf.indexOf("stream\r\n", PdfObjectOffset(pdf, 20)) + 8 + stream.size(), streamEnd);
    EXPECT_TRUE(test::Inflate(stream).contains("(user2) Tj"));

    const QString text = test::PdfToText(path);
    for (const char* expected :
         {"Password Never Expire Users Report", "EXAMPLE.TEST", "user0", "user2", "01/02/2026 10:11:12", "Page - 1"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected;
}

TEST(PdfWriter, ThreePageReportListsItsPagesAndObjects)
{
    test::TempDir dir;
    // 36 rows go on the first page and 43 on the second, so the 80th row opens a third. Each page
    // adds a page object and a content object: 19 and 20, 21 and 22, 23 and 24, hence 25 entries
    // with entry 0.
    const QByteArray pdf = WriteReport(dir.FilePath(QStringLiteral("three.pdf")), 36 + 43 + 1);
    EXPECT_TRUE(pdf.contains("/Kids [ 19 0 R 21 0 R 23 0 R ]\r\n/Count 3 \r\n"));
    EXPECT_TRUE(pdf.contains("xref\n0 25\n"));
    EXPECT_TRUE(pdf.contains("/Size 25\r\n"));
    EXPECT_EQ(test::PdfPageContents(pdf).size(), 3);
}

TEST(PdfWriter, LongPageTextIsOneStreamWithSyncPointsEvery20000Bytes)
{
    // The loop overshoots 50000 and the cut below makes the length exact, so the chunk sizes are
    // known.
    QByteArray text;
    for (int i = 0; text.size() < 50000; ++i)
        text += "BT\r\n80 " + QByteArray::number(i % 700) + " Td\r\n(row " + QByteArray::number(i) + ") Tj\r\nET\r\n";
    text.truncate(50000);
    const QByteArray packed = CVerdanePdfParser::CompressContent(text);
    EXPECT_EQ(test::Inflate(packed), text);
    // A sync flush ends in an empty stored block, 00 00 FF FF: one after each of
    // the chunks of 20000, 20000 and 10000 bytes, then the final block.
    EXPECT_EQ(packed.count(QByteArray("\x00\x00\xff\xff", 4)), 3);
    // 03 00 is an empty final deflate block. The last four bytes are the zlib checksum, taken from
    // the result itself because only their place matters here.
    EXPECT_TRUE(packed.endsWith(QByteArray("\x00\x00\xff\xff\x03\x00", 6) + packed.right(4)));
}

TEST(PdfWriter, FileAppearsOnlyWhenComplete)
{
    test::TempDir dir;
    EXPECT_FALSE(CVerdanePdfParser().CreatePdfFile(dir.FilePath(QStringLiteral("missing/r.pdf"))));
    EXPECT_FALSE(QDir(dir.FilePath(QStringLiteral("missing"))).exists());

    const QString path = dir.FilePath(QStringLiteral("r.pdf"));
    ASSERT_TRUE(test::WriteFileBytes(path, "old"));
    {
        // This parser goes out of scope without ClosePdfFile, so its destructor has to drop the
        // unfinished output and leave the old file alone.
        CVerdanePdfParser abandoned;
        ASSERT_TRUE(abandoned.CreatePdfFile(path));
        abandoned.BeginReport(QStringLiteral("T"), QStringLiteral("t"), QStringLiteral("D"), QStringLiteral("All"));
        abandoned.WriteTableRow({QStringLiteral("x")});
    }
    EXPECT_EQ(test::ReadFileBytes(path), "old");
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList{QStringLiteral("r.pdf")});

    // Closing without BeginReport has to fail, and the file already at the path must survive that
    // too.
    CVerdanePdfParser notBegun;
    ASSERT_TRUE(notBegun.CreatePdfFile(path));
    EXPECT_FALSE(notBegun.ClosePdfFile());
    EXPECT_EQ(test::ReadFileBytes(path), "old");

    WriteReport(path, 1);  // an existing file is replaced
    EXPECT_TRUE(test::ReadFileBytes(path).startsWith("%PDF-1.4\n"));
}

}  // namespace
}  // namespace ok
