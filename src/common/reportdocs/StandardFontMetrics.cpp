/*
 * Answers questions about the built-in PDF fonts from fixed tables, so no font file is opened and
 * no state is kept between calls. Text is turned into one byte per character by EncodeWinAnsi, and
 * StandardTextWidth then measures those bytes. EncodeWinAnsi and IsWinAnsiText both go through
 * WinAnsiCode, so they agree on what can be written. Font indexes start at 1 for callers and at 0
 * in the tables.
 */
#include "common/reportdocs/StandardFontMetrics.h"

#include <array>

namespace ok {
namespace pdfmetrics_data {
// A row is a font, at its index minus 1; a column is the character code as a byte.
extern const unsigned short kStandardFontWidths[14][256];
}

namespace {

// The position here fixes the font's index, so the order must match the rows of
// kStandardFontWidths.
constexpr std::array<const char*, kStandardFontCount> kFontNames = {"Times-Roman",
                                                                    "Helvetica",
                                                                    "Courier",
                                                                    "Symbol",
                                                                    "Times-Bold",
                                                                    "Helvetica-Bold",
                                                                    "Courier-Bold",
                                                                    "ZapfDingbats",
                                                                    "Times-Italic",
                                                                    "Helvetica-Oblique",
                                                                    "Courier-Oblique",
                                                                    "Times-BoldItalic",
                                                                    "Helvetica-BoldOblique",
                                                                    "Courier-BoldOblique"};

// Unicode values of the WinAnsi codes 0x80..0x9F; 0 where the code is unused.
constexpr std::array<char16_t, 32> kWinAnsiHigh = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

QString StandardFontName(int index)
{
    if (index < 1 || index > kStandardFontCount) return {};
    return QString::fromLatin1(kFontNames[static_cast<size_t>(index - 1)]);
}

int StandardFontIndex(const QString& name)
{
    for (int i = 0; i < kStandardFontCount; ++i) {
        if (name == QLatin1String(kFontNames[static_cast<size_t>(i)])) return i + 1;
    }
    return 0;
}

int WinAnsiCode(char16_t unit)
{
    // Outside 0x80..0x9F the code equals the Unicode value; a unit inside that range goes on to
    // the table and finds no match.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
    for (size_t i = 0; i < kWinAnsiHigh.size(); ++i) {
        // Unused slots hold 0 and are skipped. For example, 0x2019 sits in slot 18 and gives 0x80
        // + 18 = 0x92.
        if (kWinAnsiHigh[i] != 0 && kWinAnsiHigh[i] == unit) return static_cast<int>(0x80 + i);
    }
    return -1;
}

bool EncodeWinAnsi(const QString& text, QByteArray* bytes)
{
    bytes->clear();
    bytes->reserve(text.size());
    for (QChar c : text) {
        const int code = WinAnsiCode(c.unicode());
        if (code < 0) return false;
        bytes->append(static_cast<char>(code));
    }
    return true;
}

bool IsWinAnsiText(const QString& text)
{
    for (QChar c : text) {
        if (WinAnsiCode(c.unicode()) < 0) return false;
    }
    return true;
}

int StandardGlyphWidth(int index, unsigned char code)
{
    if (index < 1 || index > kStandardFontCount) return 0;
    return pdfmetrics_data::kStandardFontWidths[index - 1][code];
}

long long StandardTextWidth(int index, const QByteArray& bytes)
{
    if (index < 1 || index > kStandardFontCount) return 0;
    const unsigned short* widths = pdfmetrics_data::kStandardFontWidths[index - 1];
    long long sum = 0;
    // Plain char may be signed: without the cast, code 0xE9 could index at -23.
    for (char b : bytes) sum += widths[static_cast<unsigned char>(b)];
    return sum;
}

}  // namespace ok
