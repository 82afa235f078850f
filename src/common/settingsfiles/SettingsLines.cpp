#include "common/settingsfiles/SettingsLines.h"

#include "common/settingsfiles/PasswordScrambler.h"
#include "platform/Utf16LineFile.h"

namespace ok::settingsfiles {

bool HasLineBreak(const QString& text) { return text.contains(QChar(u'\r')) || text.contains(QChar(u'\n')); }

void LineList::Add(const QString& value, const char* field)
{
    if (!HasLineBreak(value)) {
        m_lines << value;
        return;
    }
    if (m_refusedField.isEmpty())
        m_refusedField = QStringLiteral("the %1 holds a line break").arg(QLatin1String(field));
    QString flat = value;
    flat.replace(QChar(u'\r'), QChar(u' ')).replace(QChar(u'\n'), QChar(u' '));
    m_lines << flat;
}

void LineList::AddPassword(const QString& password)
{
    if (!PasswordSurvivesScrambling(password)) Refuse(PasswordNotStorableReason());
    Add(ScramblePassword(password), "password");
}

void LineList::Refuse(const QString& why)
{
    if (m_refusedField.isEmpty()) m_refusedField = why;
}

QString JoinFile(const BuiltFile& file) { return Utf16LineFile::JoinLines(file.lines.Lines(), file.finalLineFeed); }

std::optional<QString> ReadFileText(const QString& path) { return Utf16LineFile::ReadText(path); }

bool WriteFile(const QString& path, const BuiltFile& file, QString* error)
{
    const LineList& lines = file.lines;
    if (lines.Refused()) {
        if (error != nullptr) *error = QStringLiteral("Cannot write %1: %2.").arg(path, lines.RefusedField());
        return false;
    }
    if (path.isEmpty()) {
        if (error != nullptr) *error = QStringLiteral("Cannot write the settings file: no file name.");
        return false;
    }
    return Utf16LineFile::WriteText(path, JoinFile(file), error);
}

}  // namespace ok::settingsfiles
