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

// Characters that quote, comment, group or escape in a header: a typed
// address holding one would be read as another mailbox, or as none.
bool BreaksHeader(QChar c)
{
    static const QString kHeaderSpecials = QStringLiteral("\"()[]\\:");
    return kHeaderSpecials.contains(c);
}

// A character of an atom in a header or the envelope; beyond ASCII, any
// character (internationalised mail).
bool IsAtomCharacter(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x80) return true;
    if (IsAsciiLetter(c) || (u >= u'0' && u <= u'9')) return true;
    return QStringView(u"!#$%&'*+-/=?^_`{|}~").contains(c);
}

// Atoms separated by single dots: written as it is.
bool IsDotAtom(QStringView text)
{
    if (text.isEmpty() || text.startsWith(u'.') || text.endsWith(u'.') || text.contains(QStringView(u"..")))
        return false;
    for (const QChar c : text)
        if (c != QChar(u'.') && !IsAtomCharacter(c)) return false;
    return true;
}

// A quoted local part: a double quote at each end, each double quote and
// backslash between them escaped.
bool IsQuotedString(QStringView text)
{
    if (text.size() < 2 || !text.startsWith(u'"') || !text.endsWith(u'"')) return false;
    for (qsizetype i = 1; i < text.size() - 1; ++i) {
        if (text[i] == QChar(u'"')) return false;
        if (text[i] == QChar(u'\\') && ++i == text.size() - 1) return false;  // escapes the closing quote
    }
    return true;
}

// An address in brackets ("[192.0.2.1]"): no bracket or backslash inside.
bool IsDomainLiteral(QStringView text)
{
    if (text.size() < 3 || !text.startsWith(u'[') || !text.endsWith(u']')) return false;
    const QStringView inside = text.sliced(1, text.size() - 2);
    return !inside.contains(u'[') && !inside.contains(u']') && !inside.contains(u'\\');
}

}  // namespace

bool IsMailControlCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

AddressFault MailAddressFault(const QString& address)
{
    // The domain follows the last "@"; a local part may hold one only quoted.
    const qsizetype at = address.lastIndexOf(QChar(u'@'));
    const bool quotedLocal = at > 0 && IsQuotedString(QStringView(address).first(at));
    for (qsizetype i = 0; i < address.size(); ++i) {
        const QChar c = address[i];
        // A plain blank inside a quoted local part ("a x"@example.org) is
        // carried by the envelope and the header alike, quoted as it stands.
        if (c == QChar(u' ') && quotedLocal && i < at) continue;
        if (IsMailControlCharacter(c) || c.isSpace() || c == QChar(u'<') || c == QChar(u'>') || IsSeparator(c))
            return AddressFault::Character;
    }
    // One that begins with "@" is a route through other hosts ("@relay:user@x");
    // an unquoted "@" before the last one ("a@relay.lan@x") is two addresses
    // run together: quoted, it would name a mailbox at X that nobody meant.
    // "%" and "!" are ordinary characters of a local part.
    if (at <= 0 || at == address.size() - 1 || address.startsWith(QChar(u'@'))) return AddressFault::NoAddress;
    const QStringView local = QStringView(address).first(at);
    if (local.contains(u'@') && !quotedLocal) return AddressFault::NoAddress;
    const QStringView domain = QStringView(address).sliced(at + 1);
    if (!IsDotAtom(domain) && !IsDomainLiteral(domain)) return AddressFault::NoAddress;
    return AddressFault::None;
}

bool IsWireSafeAddress(const QString& address) { return MailAddressFault(address) == AddressFault::None; }

QString WrittenMailbox(const QString& address)
{
    const qsizetype at = address.lastIndexOf(QChar(u'@'));
    if (at < 0) return address;
    const QStringView local = QStringView(address).first(at);
    if (IsDotAtom(local) || IsQuotedString(local)) return address;
    QString written = QStringLiteral("\"");
    for (const QChar c : local) {
        if (c == QChar(u'"') || c == QChar(u'\\')) written += QChar(u'\\');
        written += c;
    }
    written += QChar(u'"');
    return written + address.sliced(at);
}

bool CEmailAddressRecipient::IsValidEmailAddress(QString address)
{
    // Blanks, list separators and what the wire cannot carry: the mail layer's rule.
    address = address.trimmed();
    if (!IsWireSafeAddress(address)) return false;
    for (const QChar c : address)
        if (BreaksHeader(c)) return false;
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
