/*
 * Checks that scrambling mixes each unit with a key byte and reverses the order, and which
 * passwords survive the way back.
 */
#include <gtest/gtest.h>

#include "common/settingsfiles/PasswordScrambler.h"

namespace ok {
namespace {

// Works out the expected unit on its own: the low byte is mixed, then sign-extended, so a result
// from 0x80 up becomes 0xFF80 or higher.
QChar T(char16_t u)
{
    const auto mixed = static_cast<signed char>((u & 0xFF) ^ kPasswordKeyByte);
    return QChar(static_cast<char16_t>(static_cast<short>(mixed)));
}

TEST(PasswordScrambler, TransformsThenReverses)
{
    const QString stored = ScramblePassword(QStringLiteral("abc"));
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0], T(u'c'));
    EXPECT_EQ(stored[1], T(u'b'));
    EXPECT_EQ(stored[2], T(u'a'));
    EXPECT_EQ(ScramblePassword(QString()), QString());
}

TEST(PasswordScrambler, EveryAsciiPasswordRoundTripsAndNoStoredUnitIsAControlCharacter)
{
    QString all;
    for (char16_t u = 1; u < 0x80; ++u) all.append(QChar(u));
    const QString stored = ScramblePassword(all);
    EXPECT_EQ(stored.size(), all.size());
    for (const QChar c : stored) EXPECT_GE(c.unicode(), 0xFF80);
    EXPECT_EQ(UnscramblePassword(stored), all);
    EXPECT_TRUE(PasswordSurvivesScrambling(QStringLiteral("P@ssw0rd!")));
}

TEST(PasswordScrambler, NonAsciiDoesNotSurviveAndIsDetected)
{
    // Sign extension also acts on the way back: 0x00E9 returns as 0xFFE9, because its low byte has
    // the top bit set.
    EXPECT_EQ(UnscramblePassword(ScramblePassword(QStringLiteral("caf\u00e9"))), QStringLiteral("caf\uffe9"));
    EXPECT_FALSE(PasswordSurvivesScrambling(QStringLiteral("caf\u00e9")));
    EXPECT_FALSE(PasswordSurvivesScrambling(QStringLiteral("\u0416uk")));
}

}  // namespace
}  // namespace ok
