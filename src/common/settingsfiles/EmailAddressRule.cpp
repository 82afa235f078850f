#include "common/settingsfiles/EmailAddressRule.h"

namespace ok {

namespace {

bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

bool HasDotProblem(const QString& part)
{
    return part.startsWith(QChar(u'.')) || part.endsWith(QChar(u'.')) || part.contains(QLatin1String(".."));
}

bool IsSeparator(QChar c) { return c == QChar(u';') || c == QChar(u','); }

}  // namespace

bool IsMailControlCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

bool IsWireSafeAddress(const QString& address)
{
    if (address.isEmpty()) return false;
    for (const QChar c : address) {
        if (IsMailControlCharacter(c) || c.isSpace() || c == QChar(u'<') || c == QChar(u'>') || IsSeparator(c))
            return false;
    }
    return true;
}

bool CEmailAddressRecipient::IsValidEmailAddress(QString address)
{
    // Blanks, list separators and what the wire cannot carry: the mail layer's rule.
    address = address.trimmed();
    if (!IsWireSafeAddress(address)) return false;
    const qsizetype at = address.indexOf(QChar(u'@'));
    if (at < 0 || at != address.lastIndexOf(QChar(u'@'))) return false;
    const QString local = address.left(at);
    const QString domain = address.mid(at + 1);
    if (local.isEmpty() || local.size() > 64) return false;
    if (domain.isEmpty() || domain.size() > 63) return false;
    if (HasDotProblem(local)) return false;
    if (HasDotProblem(domain) || !domain.contains(QChar(u'.'))) return false;
    const QStringList labels = domain.split(QChar(u'.'));
    for (const QString& label : labels) {
        if (label.isEmpty() || label.size() > 62) return false;
        if (label.startsWith(QChar(u'-')) || label.endsWith(QChar(u'-')) || label.contains(QLatin1String("--")))
            return false;
    }
    for (const QChar c : labels.last())
        if (!IsAsciiLetter(c)) return false;
    return true;
}

QString JoinRecipientLines(const QString& text)
{
    if (!text.contains(QChar(u'\r')) && !text.contains(QChar(u'\n'))) return text;
    QString joined;
    QString line;
    const auto flush = [&]() {
        const QString piece = line.trimmed();
        line.clear();
        if (piece.isEmpty()) return;
        const bool separated = joined.isEmpty() || IsSeparator(joined.back()) || IsSeparator(piece.front());
        if (!separated) joined.append(QChar(u';'));
        joined.append(piece);
    };
    for (const QChar c : text) {
        if (c == QChar(u'\r') || c == QChar(u'\n'))
            flush();
        else
            line.append(c);
    }
    flush();
    return joined;
}

QString NormaliseRecipientList(const QString& text)
{
    QString list = JoinRecipientLines(text).trimmed();
    list.replace(QChar(u','), QChar(u';'));
    return list;
}

QStringList SplitRecipientList(const QString& text)
{
    QString copy = JoinRecipientLines(text).trimmed();
    copy.replace(QChar(u','), QChar(u';'));
    if (!copy.endsWith(QChar(u';'))) copy.append(QChar(u';'));
    QStringList pieces = copy.split(QChar(u';'));
    pieces.removeLast();  // the text after the final ";"
    for (QString& piece : pieces) piece = piece.trimmed();
    return pieces;
}

bool IsValidRecipientList(const QString& text)
{
    const QStringList pieces = SplitRecipientList(text);
    for (const QString& piece : pieces)
        if (!CEmailAddressRecipient::IsValidEmailAddress(piece)) return false;
    return true;
}

}  // namespace ok
