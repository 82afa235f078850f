/*
 * Reads, checks and writes the OU tail that ends several settings files. ReadOuTail is lenient and
 * takes what it finds, while CheckOuTail walks the same lines only to report the first thing
 * wrong; both use up the reader, so each needs its own pass starting at the OU line. AddOuTail
 * does the writing, and AppendOuTail wraps it for callers that hold a plain list of lines.
 */
#include "common/settingsfiles/OuScope.h"

#include "common/settingsfiles/SettingsLines.h"
#include "platform/Utf16LineFile.h"

namespace ok {

namespace {
const QString kSelected = QStringLiteral("[SELECTED]");
}

OuScope OuScope::All() { return OuScope(); }

OuScope OuScope::Selected(const QStringList& names, const QStringList& dns)
{
    OuScope scope;
    scope.m_bSelected = true;
    scope.m_strLine = kSelected;
    scope.m_arrOUNames = names;
    scope.m_arrOUDNs = dns;
    return scope;
}

QString OuScope::OuText() const { return m_bSelected ? m_arrOUNames.join(QChar(u';')) : m_strLine; }

OuScope ReadOuTail(Utf16LineReader& reader)
{
    OuScope scope;
    scope.m_strLine = reader.ReadLine();
    if (scope.m_strLine != kSelected) return scope;
    scope.m_bSelected = true;
    // ReadLine gives an empty text past the end, so one test covers both an empty line and the end
    // of the file. The name and DN inside a block are not tested, so an empty name does not end
    // the list.
    for (QString line = reader.ReadLine(); !line.isEmpty(); line = reader.ReadLine()) {
        if (line != QLatin1String("<")) continue;
        scope.m_arrOUNames << reader.ReadLine();
        scope.m_arrOUDNs << reader.ReadLine();
        reader.ReadLine();  // the block's closing ">"
    }
    return scope;
}

bool AppendOuTail(QStringList& lines, const OuScope& scope)
{
    settingsfiles::LineList list;
    const bool finalLineFeed = settingsfiles::AddOuTail(list, scope);
    lines << list.Lines();
    return finalLineFeed;
}

namespace settingsfiles {

QString CheckOuTail(Utf16LineReader& reader)
{
    // Asked before reading, because a missing line and an empty one both read as an empty text.
    const bool ended = reader.AtEnd();
    const QString line = reader.ReadLine();
    if (ended) return EndsBefore(QStringLiteral("its OU line"), reader.LineNumber());
    if (line == QLatin1String("All")) return {};
    if (line != kSelected)
        return QStringLiteral("line %1 is neither \"All\" nor \"[SELECTED]\", the OU lines the console writes")
            .arg(reader.LineNumber());
    while (!reader.AtEnd()) {
        const QString next = reader.ReadLine();
        if (next.isEmpty()) break;
        if (next != QLatin1String("<")) continue;
        const qsizetype opened = reader.LineNumber();
        reader.ReadLine();  // name
        reader.ReadLine();  // distinguished name
        const bool closed = !reader.AtEnd() && reader.ReadLine() == QLatin1String(">");
        if (!closed)
            return QStringLiteral("the OU block that opens at line %1 has no closing \">\" at line %2")
                .arg(opened)
                .arg(opened + 3);
    }
    return {};
}

bool AddOuTail(LineList& lines, const OuScope& scope)
{
    if (!scope.m_bSelected) {
        lines.AddFixed(QStringLiteral("All"));
        return false;
    }
    lines.AddFixed(kSelected);
    for (qsizetype i = 0; i < scope.m_arrOUNames.size(); ++i) {
        lines.AddFixed(QStringLiteral("<"));
        lines.Add(scope.m_arrOUNames[i], "OU name");
        // value() gives an empty text when there are fewer DNs than names, so the block still has
        // its four lines.
        lines.Add(scope.m_arrOUDNs.value(i), "OU distinguished name");
        lines.AddFixed(QStringLiteral(">"));
    }
    return true;
}

}  // namespace settingsfiles

}  // namespace ok
