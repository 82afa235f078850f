#pragma once

#include <QString>

namespace ok {

// The stored form of the passwords in the settings files. This is a reversible
// scrambling shared by both programs and by every file written so far, not
// encryption: the files themselves are kept owner-only.
//
// Each UTF-16 unit keeps only its low byte, XORed with one key byte and
// sign-extended back to 16 bits; the whole text is then reversed. Only the
// characters U+0001..U+007F come back unchanged.
inline constexpr unsigned char kPasswordKeyByte = 0xA7;  // 0x80..0xFF: no stored unit is a control character

QString ScramblePassword(QString plain);
QString UnscramblePassword(QString stored);

// True when PASSWORD survives being stored and read back (plain ASCII, no NUL);
// the entry fields refuse other passwords with a clear message.
bool PasswordSurvivesScrambling(const QString& password);

// Why a password that does not survive is refused, naming the limit; a
// clause for "Cannot ...: <reason>." messages.
QString PasswordNotStorableReason();

}  // namespace ok
