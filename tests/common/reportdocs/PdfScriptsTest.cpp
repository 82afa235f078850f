// Text in scripts beyond Latin, Greek and Cyrillic: which font draws it, that
// only the glyphs used are embedded, and that every character extracts as
// written, even one no font has.

#include "PdfProbe.h"
#include "common/reportdocs/CVerdanePdfParser.h"
#include "common/reportdocs/TrueTypeFont.h"
#include "support/TestFiles.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace ok {
namespace {

// Four columns again, which gives the 113-unit width that the line counts below rely on.
const QStringList kFour = {QStringLiteral("Name"), QStringLiteral("OU Name"), QStringLiteral("Email Address"),
                           QStringLiteral("Password Last Set")};

// A one-table report whose name cells cycle through NAMES; its file size.
qint64 WriteNamesReport(const QString& path, const QStringList& names, int rows = 30)
{
    CVerdanePdfParser pdf;
    EXPECT_TRUE(pdf.CreatePdfFile(path));
    pdf.BeginReport(QStringLiteral("Soon To Expire Users Report"), QStringLiteral("17-Dec-2026,09:05 AM"),
                    QStringLiteral("EXAMPLE.TEST"), QStringLiteral("All"));
    pdf.WriteTableHeader(kFour);
    // The modulo needs at least one name. Only the name column depends on NAMES, so two reports
    // with equal row counts differ in size through their names and the fonts these need.
    for (int i = 0; i < rows; ++i)
        pdf.WriteTableRow({names[i % names.size()], QStringLiteral("Staff"),
                           QStringLiteral("user%1@example.test").arg(i), QStringLiteral("01/02/2026 10:11:12")});
    EXPECT_TRUE(pdf.ClosePdfFile()) << pdf.LastError().toStdString();
    QString output;
    EXPECT_EQ(test::QpdfCheck(path, &output), 0) << output.toStdString();
    // Taken after closing, when the file is complete.
    return QFileInfo(path).size();
}

// One embedded Unicode font read back from the file: the font program (a
// TrueType file of its own), its code-to-glyph map and its ToUnicode map.
struct EmbeddedFont {
    // Carries a subset tag and a plus sign before the font's name, which is what FontNamed()
    // relies on.
    QByteArray baseFont;
    std::shared_ptr<const TrueTypeFont> program;
    // Two bytes per code, high byte first, indexed by the code.
    QByteArray codeToGlyph;
    QByteArray toUnicode;

    unsigned GlyphOfCode(int code) const
    {
        const qsizetype at = 2 * static_cast<qsizetype>(code);
        // Glyph 0 is TrueType's missing glyph, so a code outside the map, including the -1 from
        // CodeOf(), reads as not drawn. Code 3, for example, uses bytes 6 and 7.
        if (code < 0 || at + 1 >= codeToGlyph.size()) return 0;
        return (static_cast<unsigned char>(codeToGlyph[at]) << 8) | static_cast<unsigned char>(codeToGlyph[at + 1]);
    }
    // The code whose ToUnicode entry is the single character C; -1 when none.
    int CodeOf(char32_t c) const
    {
        // ToUnicode holds UTF-16 in upper-case hex, four digits per unit: U+017C becomes 017C, and
        // U+10FFFD becomes the surrogate pair DBFFDFFD.
        QByteArray utf16;
        for (QChar unit : QString::fromUcs4(&c, 1))
            utf16 += QByteArray::number(unit.unicode(), 16).rightJustified(4, '0').toUpper();
        // The closing bracket right after the digits makes the entry stand for this character
        // alone, not for a longer sequence starting with it.
        const QRegularExpression entry(QStringLiteral("<([0-9A-F]{4})> <%1>").arg(QString::fromLatin1(utf16)));
        const auto match = entry.match(QString::fromLatin1(toUnicode));
        return match.hasMatch() ? match.captured(1).toInt(nullptr, 16) : -1;
    }
};

QList<EmbeddedFont> EmbeddedFonts(const QString& path, const test::TempDir& scratch)
{
    const QByteArray pdf = test::ReadFileBytes(path);
    // Latin-1 turns each byte into one character, so offsets found in the bytes by
    // PdfObjectOffset() are valid in this text too.
    const QString text = QString::fromLatin1(pdf);
    // The lazy gap may span lines but stops at the first /DescendantFonts, which keeps one font's
    // name from pairing with the next font's objects.
    static const QRegularExpression type0(
        QStringLiteral(
            "/Subtype /Type0\r\n/BaseFont /(\\S+)\r\n.*?/DescendantFonts \\[ (\\d+) 0 R \\]\r\n/ToUnicode (\\d+) 0 R"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cid(QStringLiteral("/FontDescriptor (\\d+) 0 R\r\n/CIDToGIDMap (\\d+) 0 R"));
    static const QRegularExpression file(QStringLiteral("/FontFile2 (\\d+) 0 R"));
    QList<EmbeddedFont> fonts;
    auto it = type0.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        EmbeddedFont font;
        font.baseFont = m.captured(1).toLatin1();
        font.toUnicode = test::Inflate(test::PdfStreamBytes(pdf, m.captured(3).toUInt()));
        // The references are followed in steps: the Type0 font names its descendant, the
        // descendant names the descriptor and the code-to-glyph map, and the descriptor names the
        // font program. Each search starts at the object's own offset, so it takes the first match
        // from there on.
        const qsizetype cidAt = test::PdfObjectOffset(pdf, m.captured(2).toUInt());
        const auto c = cid.match(text, cidAt);
        font.codeToGlyph = test::Inflate(test::PdfStreamBytes(pdf, c.captured(2).toUInt()));
        const auto f = file.match(text, test::PdfObjectOffset(pdf, c.captured(1).toUInt()));
        // Load() takes a path, so the inflated program is first written to the scratch directory.
        // The tests check program for null before using it.
        const QString programPath = scratch.FilePath(QString::fromLatin1(font.baseFont) + QStringLiteral(".ttf"));
        EXPECT_TRUE(
            test::WriteFileBytes(programPath, test::Inflate(test::PdfStreamBytes(pdf, f.captured(1).toUInt()))));
        font.program = TrueTypeFont::Load(programPath);
        fonts.append(font);
    }
    return fonts;
}

const EmbeddedFont* FontNamed(const QList<EmbeddedFont>& fonts, const char* name)
{
    for (const EmbeddedFont& font : fonts) {
        // Including the plus sign compares the whole name after the tag, not just its ending. The
        // pointer returned refers into FONTS, so the list must outlive it.
        if (font.baseFont.endsWith(QByteArray("+") + name)) return &font;
    }
    return nullptr;
}

TEST(PdfScripts, JapaneseNamesPrintExtractAndStaySmall)
{
    const test::TempDir dir;
    const QStringList japanese = {QStringLiteral("山田太郎"), QStringLiteral("佐藤花子"),
                                  QStringLiteral("すずき いちろう"), QStringLiteral("タナカ ケンジ")};
    // The yardstick: the same 30-row report with Latin names, so the size difference comes from
    // the names and their fonts.
    const qint64 latinSize = WriteNamesReport(dir.FilePath(QStringLiteral("latin.pdf")),
                                              {QStringLiteral("John Smith"), QStringLiteral("Anna Berg")});
    const QString path = dir.FilePath(QStringLiteral("japanese.pdf"));
    const qint64 japaneseSize = WriteNamesReport(path, japanese);

    const QString text = test::PdfToText(path);
    for (const QString& name : japanese)
        EXPECT_TRUE(text.contains(name)) << name.toStdString() << "\n" << text.toStdString();
    // Whole fonts would be hundreds of times the Latin report.
    EXPECT_LT(japaneseSize, 4 * latinSize) << "Latin " << latinSize << ", Japanese " << japaneseSize;

    const QList<EmbeddedFont> fonts = EmbeddedFonts(path, dir);
    const EmbeddedFont* cjk = FontNamed(fonts, "DroidSansFallbackFull");
    ASSERT_NE(cjk, nullptr);
    ASSERT_NE(cjk->program, nullptr);
    // Two kanji, one hiragana and one katakana, all taken from the names above.
    for (char32_t c : {U'山', U'子', U'す', U'ケ'}) {
        const int code = cjk->CodeOf(c);
        EXPECT_GT(code, 0) << static_cast<unsigned>(c);
        EXPECT_NE(cjk->GlyphOfCode(code), 0u) << static_cast<unsigned>(c);
        // Two independent routes must agree: the code found through ToUnicode and mapped to a
        // glyph, and the lookup in the embedded font's own character map. A mismatch would mean
        // the page draws one character and extracts another.
        EXPECT_EQ(cjk->program->GlyphId(c), cjk->GlyphOfCode(code)) << static_cast<unsigned>(c);
    }
    // Finding it would mean that more than the used glyphs was embedded.
    EXPECT_EQ(cjk->program->GlyphId(U'川'), 0u);  // a character the report does not use
}

TEST(PdfScripts, PolishCyrillicAndJapaneseShareARowEachFromItsFont)
{
    const test::TempDir dir;
    const QString path = dir.FilePath(QStringLiteral("mixed.pdf"));
    const QString mixed = QStringLiteral("Zażółć Иван 山田");
    {
        CVerdanePdfParser pdf;
        ASSERT_TRUE(pdf.CreatePdfFile(path));
        pdf.BeginReport(QStringLiteral("Soon To Expire Users Report"), QStringLiteral("17-Dec-2026,09:05 AM"),
                        QStringLiteral("ПРИМЕР.TEST"), QStringLiteral("All"));
        pdf.WriteTableHeader(kFour);
        pdf.WriteTableRow({mixed, QStringLiteral("Gęślą"), QStringLiteral("Пётр"), QStringLiteral("佐藤")});
        // CJK glyphs are a full em wide: 40 of them at size 8 take 320 units,
        // three lines of a 113-unit column.
        const QString longName = QString(40, QChar(0x5C71));
        // Fourteen glyphs take 112 of the 113 units, so the name breaks into 14 + 14 + 12. The
        // empty cells add no lines.
        EXPECT_EQ(pdf.CountRowLines({longName, QString(), QString(), QString()}), 3);
        pdf.WriteTableRow({longName, QString(), QString(), QString()});
        ASSERT_TRUE(pdf.ClosePdfFile()) << pdf.LastError().toStdString();
    }
    EXPECT_EQ(test::QpdfCheck(path), 0);
    const QString text = test::PdfToText(path);
    for (const QString& expected : {mixed, QStringLiteral("Gęślą"), QStringLiteral("Пётр"), QStringLiteral("佐藤"),
                                    QStringLiteral("ПРИМЕР.TEST")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // The long name is split over three lines and cannot be found whole, so its characters are
    // counted instead: 40 from it and one from the mixed cell.
    EXPECT_EQ(text.count(QChar(0x5C71)), 40 + 1);

    const QList<EmbeddedFont> fonts = EmbeddedFonts(path, dir);
    // Polish and Cyrillic share one embedded font, and the cells reuse it instead of each
    // embedding a copy. Plain Helvetica is not counted, since only Type0 fonts are collected.
    ASSERT_EQ(fonts.size(), 2);
    const EmbeddedFont* latin = FontNamed(fonts, "DejaVuSans");
    const EmbeddedFont* cjk = FontNamed(fonts, "DroidSansFallbackFull");
    ASSERT_TRUE(latin != nullptr && cjk != nullptr && latin->program && cjk->program);
    // One letter each from the mixed cell's Polish and Russian words, and one from the third cell,
    // so the subset has gathered glyphs across cells.
    for (char32_t c : {U'ż', U'И', U'ё'}) EXPECT_NE(latin->program->GlyphId(c), 0u) << static_cast<unsigned>(c);
    EXPECT_EQ(latin->program->GlyphId(U'山'), 0u);
    EXPECT_EQ(latin->program->GlyphId(U'Ж'), 0u);  // only the glyphs used
    EXPECT_NE(cjk->program->GlyphId(U'山'), 0u);
    // The Latin font must not even hold a code for it, which would suggest it was drawn there as a
    // replacement.
    EXPECT_EQ(latin->CodeOf(U'山'), -1);
}

TEST(PdfScripts, CharacterNoFontHasPrintsTheReplacementAndExtractsAsItself)
{
    // One private-use character that fits a single UTF-16 unit and one that needs a surrogate
    // pair, so both lengths of ToUnicode entry are covered.
    for (char32_t missing : {U'\uE000', U'\U0010FFFD'}) {
        SCOPED_TRACE(static_cast<unsigned>(missing));
        const test::TempDir dir;
        const QString path = dir.FilePath(QStringLiteral("missing.pdf"));
        const QString name = QStringLiteral("Ann") + QString::fromUcs4(&missing, 1) + QStringLiteral("Lee");
        WriteNamesReport(path, {name}, 1);

        // The letters on both sides must stay attached, so the switch to the replacement glyph may
        // not drop, reorder or separate the text around it.
        EXPECT_TRUE(test::PdfToText(path).contains(name)) << test::PdfToText(path).toStdString();
        const QList<EmbeddedFont> fonts = EmbeddedFonts(path, dir);
        const EmbeddedFont* latin = FontNamed(fonts, "DejaVuSans");
        ASSERT_TRUE(latin != nullptr && latin->program);
        // The missing character has a code of its own. That lets the code draw the replacement
        // glyph while its ToUnicode entry still names the original character, not U+FFFD.
        const int code = latin->CodeOf(missing);
        ASSERT_GT(code, 0);
        const unsigned replacement = latin->program->GlyphId(0xFFFD);
        // Without this check the comparison below would also hold if both sides were the missing
        // glyph 0.
        EXPECT_NE(replacement, 0u);
        EXPECT_EQ(latin->GlyphOfCode(code), replacement);
    }
}

}  // namespace
}  // namespace ok
