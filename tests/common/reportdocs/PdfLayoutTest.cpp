// The report layout: title block, header band, framed and wrapped rows, page
// breaks, decorations, text encoding.

#include "PdfProbe.h"
#include "common/reportdocs/CVerdanePdfParser.h"
#include "support/TestFiles.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace ok {
namespace {

// A report on disk with its title block already written, so a test starts where the table would.
// Member order matters: path is built from dir, and pdf, declared last, is destroyed before dir.
struct Report {
    test::TempDir dir;
    QString path = dir.FilePath(QStringLiteral("report.pdf"));
    CVerdanePdfParser pdf;

    explicit Report(bool withDays, const QString& title = QStringLiteral("Soon To Expire Users Report"),
                    const QString& domain = QStringLiteral("EXAMPLE.TEST"))
    {
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and gtest
        // does not allow that in a constructor. Close() returns a value, so it has the same limit.
        EXPECT_TRUE(pdf.CreatePdfFile(path));
        if (withDays)
            pdf.BeginReportWithDays(title, QStringLiteral("17-Dec-2026,09:05 AM"), domain, QStringLiteral("All"),
                                    QStringLiteral("7 Days"));
        else
            pdf.BeginReport(title, QStringLiteral("17-Dec-2026,09:05 AM"), domain, QStringLiteral("All"));
    }
    // Closes the file, checks it with qpdf and gives the inflated pages.
    QList<QByteArray> Close()
    {
        EXPECT_TRUE(pdf.ClosePdfFile()) << pdf.LastError().toStdString();
        QString output;
        EXPECT_EQ(test::QpdfCheck(path, &output), 0) << output.toStdString();
        return test::PdfPageContents(test::ReadFileBytes(path));
    }
};

// The column count fixes the x positions checked below: the 452 units from 80 to 532 split into
// four columns of 113, with edges at 80, 193, 306, 419 and 532. Cell text starts one unit inside
// its edge, at 81, 194 and so on.
const QStringList kFour = {QStringLiteral("Name"), QStringLiteral("OU Name"), QStringLiteral("Email Address"),
                           QStringLiteral("Password Last Set")};

TEST(PdfLayout, TitleBlockAndFirstRowPositions)
{
    Report plain(false);
    EXPECT_EQ(plain.pdf.CursorY(), 656);
    // value(0) gives an empty array when no page was found, so the checks fail instead of indexing
    // past the end.
    const QByteArray page = plain.Close().value(0);
    EXPECT_TRUE(
        page.startsWith("0.000000 0.000000 0.000000  rg \r\n0 w\r\n/F6 14 Tf\r\nBT\r\n80 724 Td\r\n"
                        "(Soon To Expire Users Report) Tj\r\nET\r\n"));
    EXPECT_TRUE(page.contains("0 w\r\n\r\n0.000000 0.000000 1.000000 rg\r\n80 719 452 1 re f\r\n"));
    EXPECT_FALSE(page.contains("Selected Days"));

    Report days(true);
    // The extra "Selected Days" line takes 17 units, 656 - 639, and pushes the whole table down by
    // as much.
    EXPECT_EQ(days.pdf.CursorY(), 639);
    days.pdf.WriteTableHeader(kFour);
    days.pdf.WriteTableRow({QStringLiteral("alice"), QString(), QStringLiteral("a@x"), QStringLiteral("t")});
    const QByteArray first = days.Close().value(0);
    EXPECT_TRUE(first.contains("BT\r\n80 656 Td\r\n(Selected Days: ) Tj"));
    EXPECT_TRUE(first.contains("0.792157 0.854902 0.890196 rg\r\n80 609 452 20 re f\r\n"));  // header band 609..629
    EXPECT_TRUE(first.contains("BT\r\n81 613 Td\r\n(Name) Tj"));
    // The baseline sits 5 units above the rule that closes the row, 595 against 590. Later row
    // positions follow from this one in steps of 15.
    EXPECT_TRUE(first.contains("BT\r\n81 595 Td\r\n(alice) Tj"));
    EXPECT_TRUE(first.contains("80 590 m\r\n532 590 l\r\nS\r\n"));   // rule under the row
    EXPECT_TRUE(first.contains("80 610 m\r\n80 590 l\r\nS\r\n"));    // left border 610..590
    EXPECT_TRUE(first.contains("BT\r\n194 595 Td\r\n() Tj"));        // an empty cell still has its text object
    EXPECT_TRUE(first.contains("0.756863 0.756863 0.756863  rg "));  // grey page header
    EXPECT_TRUE(first.contains("BT\r\n300 40 Td\r\n(Page - 1) Tj"));
}

TEST(PdfLayout, RowsPerPage)
{
    struct Case {
        bool withDays;
        int rows;
        int pages;
    };
    // Each pair straddles a page break. With days, row 35 has its baseline at 595 - 34 * 15 = 85
    // and still fits, while row 36 would land at 70. Without days everything is 17 higher, so row
    // 36 fits at 87 and row 37 would land at 72. Later pages start at 712 and hold 43 rows, the
    // last at 712 - 42 * 15 = 82.
    for (const Case c : {Case{true, 35, 1}, Case{true, 36, 2}, Case{true, 35 + 43, 2}, Case{true, 35 + 44, 3},
                         Case{false, 36, 1}, Case{false, 37, 2}, Case{false, 36 + 43, 2}, Case{false, 36 + 44, 3}}) {
        Report report(c.withDays);
        report.pdf.WriteTableHeader(kFour);
        for (int i = 0; i < c.rows; ++i)
            report.pdf.WriteTableRow(
                {QStringLiteral("u%1").arg(i), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // The writer's own count is compared before closing, then the number of content streams
        // found in the finished file, so the two cannot drift apart.
        EXPECT_EQ(report.pdf.PageCount(), c.pages) << c.withDays << " " << c.rows;
        EXPECT_EQ(report.Close().size(), c.pages);
    }
}

TEST(PdfLayout, RowBelowTheMarginGoesToTheNextPage)
{
    Report report(true);
    report.pdf.WriteTableHeader(kFour);
    // One row more than the first page holds. Names count from zero, so the row that moves over is
    // u35.
    for (int i = 0; i < 36; ++i)
        report.pdf.WriteTableRow(
            {QStringLiteral("u%1").arg(i), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    const QList<QByteArray> pages = report.Close();
    // Fatal, because the checks below index both pages directly.
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains("(Page - 1) Tj"));
    EXPECT_TRUE(pages[0].contains("BT\r\n80 772 Td\r\n(Ostrik Kestrana : "));
    EXPECT_TRUE(pages[0].contains(
        "BT\r\n80 752 Td\r\n(Report : Soon To Expire Users Report Creation Time : 17-Dec-2026,09:05 AM) Tj"));
    // With no header band above it, the first row needs a rule of its own on top, 15 units over
    // its baseline at 712.
    EXPECT_TRUE(pages[1].contains("80 727 m\r\n532 727 l\r\nS\r\n"));  // top rule on the new page
    EXPECT_TRUE(pages[1].contains("BT\r\n81 712 Td\r\n(u35) Tj"));
    EXPECT_TRUE(pages[1].contains("(Page - 2) Tj"));
    EXPECT_FALSE(pages[1].contains("(Name) Tj")) << "the header is not repeated";
}

TEST(PdfLayout, WrappedRowsKeepEveryCharacter)
{
    CVerdanePdfParser pdf;
    // Measuring and wrapping need only a font: no file is created for this parser.
    pdf.SetMeasureFont(QStringLiteral("Helvetica"));
    const QString wide(54, QLatin1Char('a'));  // 'a' is 556/1000 em
    // These widths are not page units: a 113-unit column corresponds to the limit of 190 used
    // below. One 'a' measures about 7.5, so 25 of them take about 187 and fit, while 26 would take
    // about 194.
    EXPECT_EQ(pdf.MeasureText(wide), 404);
    // The tallest cell decides the row: 54 letters break into 25 + 25 + 4, and the one-line cells
    // beside it do not change that.
    EXPECT_EQ(pdf.CountRowLines({wide, QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}), 3);
    EXPECT_EQ(pdf.GetRowLine({wide, QStringLiteral("x")}, 0).value(1), QStringLiteral("x"));

    struct Case {
        QString cell;
        int maxWidth;
        QStringList lines;
    };
    const QList<Case> cases = {
        {QString(54, QLatin1Char('a')),
         190,
         {QString(25, QLatin1Char('a')), QString(25, QLatin1Char('a')), QString(4, QLatin1Char('a'))}},
        {QStringLiteral("abc"), 190, {QStringLiteral("abc")}},
        {QString(), 190, {QString()}},
        // Wider than the line alone: each stands on its own line, none is lost.
        {QStringLiteral("WWW"), 5, {QStringLiteral("W"), QStringLiteral("W"), QStringLiteral("W")}},
        // Narrow and wide letters mixed: the whole cell measures 111, which
        // "rounds up" to 6 lines, but breaking between characters needs 7.
        {QStringLiteral("iiiiiiiiiiWWiiiiiiiiiiWW"),
         20,
         {QStringLiteral("iiiiii"), QStringLiteral("iiii"), QStringLiteral("W"), QStringLiteral("Wii"),
          QStringLiteral("iiiiii"), QStringLiteral("iiW"), QStringLiteral("W")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pdf.WrapCell(c.cell, c.maxWidth), c.lines) << c.cell.toStdString();
        // Joining the pieces must give back the cell exactly, so wrapping may neither drop a
        // character at a break nor add a hyphen.
        EXPECT_EQ(pdf.WrapCell(c.cell, c.maxWidth).join(QString()), c.cell);
    }

    Report report(true);
    report.pdf.WriteTableHeader(kFour);
    const int before = report.pdf.CursorY();
    report.pdf.WriteTableRow({wide, QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
    // Each line but the last advances 10 units, and the last advances the 15 of an ordinary row,
    // which leaves room for the rule.
    EXPECT_EQ(before - report.pdf.CursorY(), 10 + 10 + 15);
    const QByteArray page = report.Close().value(0);
    EXPECT_TRUE(page.contains("BT\r\n81 595 Td\r\n(" + QByteArray(25, 'a') + ") Tj"));
    EXPECT_TRUE(page.contains("BT\r\n81 585 Td\r\n(" + QByteArray(25, 'a') + ") Tj"));
    EXPECT_TRUE(page.contains("BT\r\n81 575 Td\r\n(aaaa) Tj"));
    EXPECT_TRUE(page.contains("80 570 m\r\n532 570 l\r\nS\r\n"));  // the rule under the third line only
    // A rule here would cut through the cell between its second and third lines.
    EXPECT_FALSE(page.contains("80 580 m\r\n532 580 l\r\nS\r\n"));
    EXPECT_TRUE(page.contains("193 610 m\r\n193 590 l"));  // four columns of 113
}

TEST(PdfLayout, LiteralStringsEscapeBackslashesThenParentheses)
{
    // The title is a\(b). Backslashes have to be doubled first: escaping the parentheses first
    // would add backslashes that the second pass doubles again, leaving the parentheses themselves
    // unescaped.
    Report report(false, QStringLiteral("a\\(b)"));
    const QByteArray page = report.Close().value(0);
    EXPECT_TRUE(page.contains("(a\\\\\\(b\\)) Tj")) << page.left(300).toStdString();
}

TEST(PdfLayout, NumbersIgnoreTheLocale)
{
    // German writes a decimal comma, which would turn 0.011765 into 0,011765 and break the PDF
    // operators.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Report report(true);
    report.pdf.WriteTableHeader(kFour);
    const QByteArray page = report.Close().value(0);
    // The default locale is shared by the whole process, so it is put back before the checks and
    // later tests do not inherit it.
    QLocale::setDefault(QLocale::c());
    EXPECT_TRUE(page.contains("0.011765 0.019608 0.270588  rg "));
    EXPECT_FALSE(page.contains("0,"));
}

TEST(PdfLayout, TextBeyondAsciiPrintsAndExtractsAsWritten)
{
    const QString polish = QStringLiteral("Zażółć gęślą jaźń");
    const QString cyrillic = QStringLiteral("Пароль истекает");
    const QString latin = QStringLiteral("Müller Café €5");
    // The domain is Cyrillic too, so the title block goes through the same encoding path as the
    // table cells.
    Report report(true, QStringLiteral("Soon To Expire Users Report"), cyrillic);
    report.pdf.WriteTableHeader(kFour);
    report.pdf.WriteTableRow({polish, latin, QStringLiteral("plain"), cyrillic});
    const QList<QByteArray> pages = report.Close();
    const QByteArray pdf = test::ReadFileBytes(report.path);

    // Both kinds of font must be present: plain Helvetica for text that WinAnsi can hold, and an
    // embedded composite font with a ToUnicode map for the rest.
    EXPECT_TRUE(pdf.contains("/BaseFont /Helvetica\r\n/Encoding /WinAnsiEncoding"));
    EXPECT_TRUE(pdf.contains("/Subtype /Type0"));
    EXPECT_TRUE(pdf.contains("/FontFile2 "));
    EXPECT_TRUE(pdf.contains("/ToUnicode "));
    // The literal is split before the 5 because a C++ hex escape takes every hex digit that
    // follows, so \x805 would be read as one character.
    EXPECT_TRUE(
        pages.value(0).contains("(M\xfcller Caf\xe9 \x80"
                                "5) Tj"));  // WinAnsi bytes

    // Extraction shows that the codes drawn lead back to the original characters, which the page
    // bytes alone cannot show.
    const QString text = test::PdfToText(report.path);
    for (const QString& expected : {polish, cyrillic, latin, QStringLiteral("plain")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
}

TEST(PdfLayout, CharacterAboveLatin1IsOneHexStringOfFourDigitsPerUnit)
{
    // U+0100 is the first character past Latin-1. The plain A beside it must move into the same
    // hex string instead of staying a literal of its own.
    Report report(false, QStringLiteral("A") + QChar(0x0100));
    const QByteArray page = report.Close().value(0);
    const qsizetype at = page.indexOf("BT\r\n80 724 Td\r\n<");
    ASSERT_GE(at, 0);
    // The searched prefix is 16 bytes long including '<', so at + 16 is the first digit. Two
    // characters of four digits each make the 8 expected below.
    const QByteArray hex = page.mid(at + 16, page.indexOf('>', at) - at - 16);
    EXPECT_EQ(hex.size(), 8);
    EXPECT_TRUE(test::PdfToText(report.path).contains(QStringLiteral("A") + QChar(0x0100)));
}

}  // namespace
}  // namespace ok
