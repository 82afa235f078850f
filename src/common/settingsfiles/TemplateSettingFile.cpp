/*
 * Describes the two-line template file to the shared settings codec and translates between its
 * column line and column keys. Encoding, decoding, reading and writing all go through kFormat, so
 * they agree on the layout. Decoding leaves the column line as plain text; ParseColumnLine and
 * BuildColumnLine are separate steps for the caller. Both of them work from the AlertColumns
 * table.
 */
#include "common/settingsfiles/TemplateSettingFile.h"

#include "common/settingsfiles/SettingsFormat.h"
#include "common/settingsfiles/DomainFolderNames.h"
#include "common/settingsfiles/SettingsPaths.h"

namespace ok {

namespace {

const QString kColumnHead = QStringLiteral("<Column Names>");

using S = TemplateSettingFile;
using settingsfiles::TextLine;

// One entry for each line of the file, in line order; swapping two entries would change the
// layout.
constexpr settingsfiles::FormatLine<S> kLines[] = {
    TextLine(&S::m_strTemplateName, "template name"),
    TextLine(&S::m_strColumnLine, "column line"),
};
constexpr settingsfiles::FileFormat<S> kFormat{kLines};

}  // namespace

const std::array<AlertColumn, 6>& AlertColumns()
{
    // The rows must stand in the order of the enum values, because AlertColumnInfo uses the key as
    // an index. The same order decides how BuildColumnLine writes the keys. The table is built
    // once, so references into it stay good.
    static const std::array<AlertColumn, 6> kColumns = {{
        {AlertColumnKey::UserName, QStringLiteral("username"), QStringLiteral("UserName"), QStringLiteral("Name")},
        {AlertColumnKey::DistinguishedName, QStringLiteral("DistinguishedName"), QStringLiteral("DistinguishedName"),
         QStringLiteral("OU Name")},
        {AlertColumnKey::Mail, QStringLiteral("mail"), QStringLiteral("Mail"), QStringLiteral("Email Address")},
        {AlertColumnKey::PasswordLastSet, QStringLiteral("passwordLastSet"), QStringLiteral("PasswordLastSet"),
         QStringLiteral("Password Last Set")},
        {AlertColumnKey::PasswordExpiryDate, QStringLiteral("passwordexpirydate"), QStringLiteral("PasswordExpiryDate"),
         QStringLiteral("Password Expiry Date")},
        {AlertColumnKey::PasswordExpiredInDays, QStringLiteral("passwordExpiredIn(days)"),
         QStringLiteral("PasswordExpiredIn(days)"), QStringLiteral("Password Expires In(days)")},
    }};
    return kColumns;
}

// There is no range check: KEY has to be one of the enumerators.
const AlertColumn& AlertColumnInfo(AlertColumnKey key) { return AlertColumns()[static_cast<std::size_t>(key)]; }

QList<ColumnLineKey> ParseColumnLine(const QString& line)
{
    QList<ColumnLineKey> keys;
    // For "<Column Names><username;mail;>" the first ">" is at 13, so the head is the first 14
    // characters and the rest is "<username;mail;>".
    const qsizetype headEnd = line.indexOf(QChar(u'>'));
    if (headEnd < 0) return keys;
    if (line.left(headEnd + 1).compare(kColumnHead, Qt::CaseInsensitive) != 0) return keys;
    QString rest = line.mid(headEnd + 1);
    // The shortest rest that gets through is "<>", which is empty once its brackets are taken off
    // and selects nothing.
    if (rest.size() < 2 || !rest.startsWith(QChar(u'<')) || !rest.endsWith(QChar(u'>'))) return keys;
    rest = rest.mid(1, rest.size() - 2);
    if (rest.isEmpty()) return keys;
    // The last key may lack its ";". Adding one makes the piece after the final ";" always empty,
    // so removeLast() never drops a key: "username;mail" gives both.
    if (!rest.endsWith(QChar(u';'))) rest.append(QChar(u';'));
    QStringList pieces = rest.split(QChar(u';'));
    pieces.removeLast();  // the text after the final ";"
    for (const QString& piece : pieces) {
        for (const AlertColumn& column : AlertColumns()) {
            // Pieces are not trimmed, so " mail" matches no column.
            if (piece.compare(column.editorKey, Qt::CaseInsensitive) == 0) {
                keys.append({column.key, piece});
                break;
            }
        }
    }
    return keys;
}

QString BuildColumnLine(const QList<AlertColumnKey>& chosen)
{
    QString line = QStringLiteral("<COLUMN NAMES><");
    // Walking the table and not CHOSEN gives the row order and drops duplicates: Mail, UserName
    // becomes "<COLUMN NAMES><username;mail;>". An empty choice gives "<COLUMN NAMES><>", which
    // ParseColumnLine reads back as no column.
    for (const AlertColumn& column : AlertColumns()) {
        if (chosen.contains(column.key)) line += column.editorKey + QChar(u';');
    }
    line += QChar(u'>');
    return line;
}

QString TemplateFolderPath(const QString& domainFolder)
{
    return settingsfiles::FolderInDomain(domainFolder, DomainFolderNames::TemplateSetting());
}

QString TemplateFilePath(const QString& domainFolder, const QString& name)
{
    return settingsfiles::NamedFileInDomain(domainFolder, DomainFolderNames::TemplateSetting(), name);
}

QString EncodeTemplateSettingFile(const TemplateSettingFile& tmpl) { return settingsfiles::Encode(kFormat, tmpl); }

TemplateSettingFile DecodeTemplateSettingFile(const QString& text) { return settingsfiles::Decode(kFormat, text); }

std::optional<TemplateSettingFile> ReadTemplateSettingFile(const QString& path)
{
    return settingsfiles::Read(kFormat, path);
}

bool WriteTemplateSettingFile(const QString& path, const TemplateSettingFile& tmpl, QString* error)
{
    return settingsfiles::Write(kFormat, path, tmpl, error);
}

}  // namespace ok
