#pragma once

#include <QString>
#include <QStringList>

namespace ok {

class Utf16LineReader;

// The tail shared by NotificationFile and the schedule files: either the word
// "All" as the last line without a line feed (the whole domain), or
// "[SELECTED]" followed by one block per OU ("<", name, distinguished name,
// ">"), every line ended by a line feed.
struct OuScope {
    // True for the "[SELECTED]" form.
    bool m_bSelected = false;
    // The OU line as read when it is not "[SELECTED]" (normally "All"; empty
    // when the file ended early, which also means the whole domain). Writers
    // always write "All" for a scope that is not selected.
    QString m_strLine = QStringLiteral("All");
    // Parallel lists of the chosen OUs, in block order (only when selected).
    QStringList m_arrOUNames;
    QStringList m_arrOUDNs;

    static OuScope All();
    static OuScope Selected(const QStringList& names, const QStringList& dns);

    // What the pages show and the scheduler hands on: for "[SELECTED]" the
    // names joined by ";" (empty without blocks), otherwise the OU line.
    QString OuText() const;

    bool operator==(const OuScope&) const = default;
};

// Reads the OU tail from READER (positioned on the OU line): "[SELECTED]"
// starts the blocks, read up to an empty line or the end of the file; a "<"
// line opens a block (name, DN, one closing line dropped), other lines are
// passed over. Any other OU line is kept as it stands.
OuScope ReadOuTail(Utf16LineReader& reader);

namespace settingsfiles {
// Reads the OU tail from READER as a file's end: what is wrong when the OU
// line is not "All" or "[SELECTED]" (missing in a file cut short), or an OU
// block before the first empty line has no closing ">". Empty when nothing is.
QString CheckOuTail(Utf16LineReader& reader);
}  // namespace settingsfiles

// Appends the tail's lines to LINES; returns whether the file must end with a
// line feed (true for "[SELECTED]", false for "All").
bool AppendOuTail(QStringList& lines, const OuScope& scope);

}  // namespace ok
