/*
 * Copies text one UTF-16 unit at a time, replacing those that could break or disturb a line.
 */
#include "platform/PrintableText.h"

namespace ok {

QString EscapeControlCharacters(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\') {
            out += QStringLiteral("\\\\");
        } else if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) {
            // Two padded hex digits are enough up to 0x9F: a tab, 9, becomes "\x09".
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        } else if (u == 0x2028 || u == 0x2029) {
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace ok
