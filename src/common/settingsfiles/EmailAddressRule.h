#pragma once

#include <QString>
#include <QStringList>

namespace ok {

// What no mail can carry in its envelope or a header line: C0 controls, DEL,
// C1 controls and the line and paragraph separators (each ends a header line
// for some reader).
bool IsMailControlCharacter(QChar c);

// The one address rule of the system, with no dialog attached: the console's
// dialogs and the mail layer both apply it.
struct CEmailAddressRecipient {
    // True when ADDRESS (trimmed) is one acceptable address: no blank, exactly
    // one "@", local part 1..64 and domain 1..63 characters, no leading or
    // trailing "." and no ".." in either, no ";" or "," in the local part, a
    // "." in the domain, labels of 1..62 characters without leading/trailing
    // "-", "--", ";" or ",", the last label letters only. Characters a mail
    // cannot carry in its envelope and headers are refused too: C0 and C1
    // controls and DEL, the line and paragraph separators U+2028 and U+2029,
    // and the characters that end or restructure an unquoted address ("<",
    // ">", "\"", "(", ")", "[", "]", "\\", ":"). Every other character, also
    // outside ASCII (U+FFFD, direction marks), is accepted.
    static bool IsValidEmailAddress(QString address);
};

// The rule for an address about to be sent: the address exactly as given
// (nothing trimmed away: a blank or a line break at either end fails) passes
// IsValidEmailAddress.
bool IsSendableEmailAddress(const QString& address);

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
