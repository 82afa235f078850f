#include "common/settingsfiles/SettingsLines.h"

#include "common/settingsfiles/PasswordScrambler.h"
#include "common/settingsfiles/SettingsNames.h"
#include "platform/Utf16LineFile.h"

namespace ok::settingsfiles {

bool HasLineBreak(const QString& text) { return text.contains(QChar(u'\r')) || text.contains(QChar(u'\n')); }

void LineList::Add(const QString& value, const char* field)
{
    // Neither a NUL nor half a surrogate pair breaks the layout, but the
    // scheduler refuses a file holding one: the value is refused here, so
    // that nothing the scheduler would not use is ever written.
    if (const QString what = UnstorableCharacterIn(value); !what.isEmpty())
        Refuse(QStringLiteral("the %1 holds %2").arg(QLatin1String(field), what));
    if (!HasLineBreak(value)) {
        m_lines << value;
        return;
    }
    Refuse(QStringLiteral("the %1 holds a line break").arg(QLatin1String(field)));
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

std::optional<QByteArray> ReadFileBytes(const QString& path)
{
    return ReadRegularFile(path, nullptr, kMostSettingsFileBytes);
}

QString DamageOfSettingsBytes(const QByteArray& bytes, QString* decoded)
{
    if (bytes.size() > kMostSettingsFileBytes)
        return QStringLiteral("it is over %1 MiB long, far longer than the console ever writes one")
            .arg(kMostSettingsFileBytes / (1024 * 1024));
    if (bytes.isEmpty()) return QStringLiteral("it is empty");
    if (bytes.size() % 2 != 0)
        return QStringLiteral("it ends in half a character (an odd number of bytes): it is cut short");
    *decoded = Utf16LineFile::Decode(bytes);
    const QString& text = *decoded;
    qsizetype at = 0;
    const QString what = UnstorableCharacterIn(text, &at);
    // A CRLF before the first character no value may hold is said as what it
    // is: read by the line rules, every value would keep a CR, and the fault
    // would show only as the first value it spoils.
    const qsizetype crlf = text.indexOf(QStringLiteral("\r\n"));
    if (crlf >= 0 && (what.isEmpty() || crlf < at)) {
        return QStringLiteral(
                   "its line ends are CRLF (from line %1 on), where the console ends each line with a "
                   "line feed alone")
            .arg(QStringView(text).left(crlf).count(QChar(u'\n')) + 1);
    }
    if (what.isEmpty()) return {};
    const qsizetype line = QStringView(text).left(at).count(QChar(u'\n')) + 1;
    QString damage = QStringLiteral("line %1 holds %2").arg(line).arg(what);
    if (text.at(at).isSurrogate()) damage += QStringLiteral(": it is not UTF-16LE text");
    return damage;
}

QString EndsBefore(const QString& what, qsizetype line)
{
    return QStringLiteral("it ends before %1 (line %2)").arg(what).arg(line);
}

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
