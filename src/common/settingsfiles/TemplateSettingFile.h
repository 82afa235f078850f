#pragma once

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace ok {

// The six columns a template can choose for the administrators' alert report.
enum class AlertColumnKey {
    UserName = 0,
    DistinguishedName = 1,
    Mail = 2,
    PasswordLastSet = 3,
    PasswordExpiryDate = 4,
    PasswordExpiredInDays = 5,
};

struct AlertColumn {
    AlertColumnKey key;
    QString editorKey;    // as the template editor writes it, e.g. "username"
    QString displayName;  // the editor's row, e.g. "UserName"
    QString columnTitle;  // the alert report's column, e.g. "Name"
};

// The six columns in the editor's row order (the order the editor writes).
const std::array<AlertColumn, 6>& AlertColumns();
const AlertColumn& AlertColumnInfo(AlertColumnKey key);

// One key recognised in a column line: which column, and the key as written.
struct ColumnLineKey {
    AlertColumnKey key;
    QString text;
    bool operator==(const ColumnLineKey&) const = default;
};

// The reading rule of a column line, shared by the template editor and the
// alert run: the head up to the first ">" must be "<Column Names>" ignoring
// case; the rest must begin with "<" and end with ">"; the pieces between ";"
// are compared ignoring case with the six keys. Recognised keys come back in
// line order, duplicates kept; unknown and empty pieces are passed over. An
// empty list means the line selects no column.
QList<ColumnLineKey> ParseColumnLine(const QString& line);

// The editor's column line: "<COLUMN NAMES><", the editor key of every chosen
// column in row order followed by ";", then ">". A column listed twice is
// written once.
QString BuildColumnLine(const QList<AlertColumnKey>& chosen);

// TemplateSetting/<name>: two lines, no line feed after the second.
struct TemplateSettingFile {
    QString m_strTemplateName;  // line 1
    QString m_strColumnLine;    // line 2
    bool operator==(const TemplateSettingFile&) const = default;
};

// "TemplateSetting" in DOMAIN_FOLDER, looked up ignoring case.
QString TemplateFolderPath(const QString& domainFolder);
// The file of template NAME in DOMAIN_FOLDER (an existing file whose name
// equals NAME ignoring case, else NAME itself); empty when NAME cannot be a
// file name (see IsSafePathComponent).
QString TemplateFilePath(const QString& domainFolder, const QString& name);

QString EncodeTemplateSettingFile(const TemplateSettingFile& tmpl);
TemplateSettingFile DecodeTemplateSettingFile(const QString& text);

// Nothing when PATH cannot be read or is a symbolic link.
std::optional<TemplateSettingFile> ReadTemplateSettingFile(const QString& path);
bool WriteTemplateSettingFile(const QString& path, const TemplateSettingFile& tmpl, QString* error = nullptr);

}  // namespace ok
