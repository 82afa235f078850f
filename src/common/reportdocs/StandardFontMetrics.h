#pragma once

#include <QByteArray>
#include <QString>

namespace ok {

// The fourteen standard PDF fonts in the order the PDF writer declares them:
// index 1 is /F1 (Times-Roman) .. index 14 is /F14 (Courier-BoldOblique).
constexpr int kStandardFontCount = 14;

// Base font name of INDEX (1..14); empty for any other index.
QString StandardFontName(int index);
// Index (1..14) of the font whose base name equals NAME exactly; 0 when none.
int StandardFontIndex(const QString& name);

// Encodes TEXT in WinAnsiEncoding (Windows-1252). False when a character has
// no WinAnsi code; *bytes then holds the encoding of the characters before it.
bool EncodeWinAnsi(const QString& text, QByteArray* bytes);
// True when every character of TEXT has a WinAnsi code.
bool IsWinAnsiText(const QString& text);
// The WinAnsi code of one UTF-16 unit, or -1.
int WinAnsiCode(char16_t unit);

// Sum of the advance widths, in 1/1000 em, of BYTES drawn in the standard font
// INDEX (WinAnsi codes for the text fonts).
long long StandardTextWidth(int index, const QByteArray& bytes);
// Advance width, in 1/1000 em, of one code in the standard font INDEX.
int StandardGlyphWidth(int index, unsigned char code);

}  // namespace ok
