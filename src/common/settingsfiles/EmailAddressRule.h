#pragma once

#include <QString>
#include <QStringList>

namespace ok {

// What no mail can carry in its envelope or a header line: C0 controls, DEL,
// C1 controls and the line and paragraph separators (each ends a header line
// for some reader).
bool IsMailControlCharacter(QChar c);

// What a mail can carry as one address, in its envelope and in a header,
// exactly as given (nothing trimmed): not empty; no control character (C0, DEL,
// C1), no line or paragraph separator (U+2028, U+2029), no blank of any kind
// but a plain blank (U+0020) inside a quoted local part ("a x"@example.org,
// which goes out quoted as it stands); no "<" or ">", which end an address in
// the envelope; no "," or ";", which separate addresses. And an address at all: a local part and a domain around
// the last "@", the local part not beginning with "@" (a route through other
// hosts, or no local part) and holding no other "@" unless it is quoted
// ("a@relay.lan@example.org" is no address), the domain one that a header can
// hold as it is
// (dot-separated labels without the header's special characters, or an
// address in brackets). Everything else goes out (internationalised domains
// in their ASCII form, long domains and labels, any top-level domain, local
// parts the header must quote): whether the address exists is the mail
// server's to say. Every mail path applies this rule and only this one to
// what it sends: the sender, directory addresses and stored recipients.
bool IsWireSafeAddress(const QString& address);

// Why ADDRESS fails IsWireSafeAddress: a character the wire cannot carry, or
// no address (no local part and domain, a route, a domain no header holds).
enum class AddressFault { None, Character, NoAddress };
AddressFault MailAddressFault(const QString& address);

// ADDRESS (one that IsWireSafeAddress takes; an empty one stays empty) as the
// envelope and the headers write it, so that the server is told and a reader
// parses the same mailbox: a local part that is not dot-separated atoms, nor
// already quoted, is quoted (each backslash and double quote in it escaped by
// a backslash); the domain as given.
QString WrittenMailbox(const QString& address);

// The console's address rule for what an administrator types, with no dialog
// attached.
struct CEmailAddressRecipient {
    // True when ADDRESS (trimmed) is one acceptable address: no blank, exactly
    // one "@", local part 1..64 and domain 1..63 characters, no leading or
    // trailing "." and no ".." in either, no ";" or "," in the local part, a
    // "." in the domain, labels of 1..62 characters without leading/trailing
    // "-", "--", ";" or ",", the last label letters only; none of the
    // characters that quote, comment, group or escape in a header (the double
    // quote, "(", ")", "[", "]", "\", ":"); and the trimmed address passes
    // IsWireSafeAddress. Every other character, also outside ASCII (U+FFFD,
    // direction marks), is accepted.
    static bool IsValidEmailAddress(QString address);
};

// Line breaks in a recipient text are separators, never part of a stored
// line: the lines are trimmed, empty ones dropped, and joined by ";" (none
// where a separator already stands at the join). Commas are kept. A text
// without line breaks comes back unchanged.
QString JoinRecipientLines(const QString& text);

// The stored form of a recipient list: JoinRecipientLines, then every ","
// replaced by ";" (blanks after a separator stay; no ";" added at the end).
QString NormaliseRecipientList(const QString& text);

// The pieces the dialogs test, one by one: a trimmed copy with "," made ";"
// and a final ";" added when missing, cut at each ";", each piece trimmed
// ("a@x.com; " is one piece). Empty pieces (two separators in a row) are
// kept, so they fail the rule.
QStringList SplitRecipientList(const QString& text);

// True when every piece of SplitRecipientList passes the rule (an empty text
// gives one empty piece and fails).
bool IsValidRecipientList(const QString& text);

}  // namespace ok
