/*
 * Reads the whole number at the start of a text: spaces, one optional sign, then ASCII digits up
 * to the first other character. "12abc" gives 12, a text without digits gives 0, and values
 * outside int become its nearest limit.
 */
#include "platform/DecimalText.h"

#include <climits>

namespace ok {

int ReadDecimalInt(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i].isSpace())) ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    long long value = 0;
    for (; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < u'0' || u > u'9') break;
        value = value * 10 + (u - u'0');
        // Holding the value at INT_MAX + 1 keeps long digit runs from overflowing, yet leaves room
        // for INT_MIN, whose magnitude is one more than INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace ok
