/*
 * Turns passwords into their stored form and back by mapping each character and reversing the
 * text; a second XOR undoes the first, so both directions share Transform.
 */
#include "common/settingsfiles/PasswordScrambler.h"

#include <algorithm>

namespace ok {
namespace {

// U+00E9 shows why the range ends at U+007F: it maps to U+004E, which maps back to U+FFE9, because
// the sign extension fills the high byte.
QChar Transform(QChar c)
{
    const auto low = static_cast<unsigned char>(c.unicode() & 0xFF);
    const auto mixed = static_cast<signed char>(low ^ kPasswordKeyByte);
    return QChar(static_cast<char16_t>(static_cast<short>(mixed)));
}

}  // namespace

QString ScramblePassword(QString plain)
{
    for (QChar& c : plain) c = Transform(c);
    std::reverse(plain.begin(), plain.end());
    return plain;
}

QString UnscramblePassword(QString stored)
{
    std::reverse(stored.begin(), stored.end());
    for (QChar& c : stored) c = Transform(c);
    return stored;
}

bool PasswordSurvivesScrambling(const QString& password)
{
    // U+0000 does make the round trip, so it needs its own test.
    return UnscramblePassword(ScramblePassword(password)) == password && !password.contains(QChar(u'\0'));
}

QString PasswordNotStorableReason()
{
    return QStringLiteral(
        "the password holds a character outside U+0001..U+007F; only plain ASCII letters, digits, "
        "blanks and punctuation can be stored");
}

}  // namespace ok
