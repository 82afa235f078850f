#pragma once

// Internal to the settings-file codecs: building the lines of a file so that
// no value ever spills onto the next line, and writing them atomically.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace ok::settingsfiles {

class LineList {
public:
    // Adds one value line. A value holding CR or LF is noted as refused (the
    // first such field is kept for the error) and added with blanks in their
    // place, so even an unchecked encoding keeps the file's layout.
    void Add(const QString& value, const char* field);
    // Adds the stored (scrambled) form of the clear PASSWORD. A password that
    // would not come back as typed is refused: only U+0001..U+007F survive,
    // and some other characters even turn into line breaks or NUL.
    void AddPassword(const QString& password);
    // Adds a line whose content is fixed by the format.
    void AddFixed(const QString& line) { m_lines << line; }

    const QStringList& Lines() const { return m_lines; }
    bool Refused() const { return !m_refusedField.isEmpty(); }
    const QString& RefusedField() const { return m_refusedField; }
    void Refuse(const QString& why);

private:
    QStringList m_lines;
    QString m_refusedField;
};

bool HasLineBreak(const QString& text);

}  // namespace ok::settingsfiles

namespace ok {
struct OuScope;
namespace settingsfiles {
// Adds the OU tail (names and DNs checked like value lines); returns whether
// the file ends with a line feed.
bool AddOuTail(LineList& lines, const OuScope& scope);
}  // namespace settingsfiles
}  // namespace ok

namespace ok::settingsfiles {

// The lines of one file and whether it ends with a line feed.
struct BuiltFile {
    LineList lines;
    bool finalLineFeed = false;
};

QString JoinFile(const BuiltFile& file);

// Writes FILE atomically; a refused list is not written and the error names
// the field.
bool WriteFile(const QString& path, const BuiltFile& file, QString* error);

// The text of PATH; empty when the file cannot be opened.
std::optional<QString> ReadFileText(const QString& path);

// The most of a settings file that is read: far more than the console ever
// writes into one, and little enough to hold.
inline constexpr qsizetype kMostSettingsFileBytes = qsizetype(16) * 1024 * 1024;
// The bytes of PATH, at most one past kMostSettingsFileBytes; empty when the
// file cannot be opened.
std::optional<QByteArray> ReadFileBytes(const QString& path);

// Why BYTES cannot be the stored text of a settings file as the programs
// write one (too long, empty, cut in the middle of a character, a NUL, half a
// surrogate pair, CRLF line ends); empty when none of these is so, with *TEXT the decoded
// text (decoded once, for the caller to parse).
QString DamageOfSettingsBytes(const QByteArray& bytes, QString* text);

// The words of a file that ends before WHAT, which would be line LINE.
QString EndsBefore(const QString& what, qsizetype line);

}  // namespace ok::settingsfiles
