/*
 * Stores string settings in one INI file per root through QSettings, with a key path turned into a
 * group and a marker entry recording that the key exists. Writer and reader both go through
 * RegistryFilePath and GroupOf, so a change to either helper moves where existing settings are
 * looked for. Nothing is kept between calls: each write or read opens the file anew.
 */
#include "platform/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "platform/Folders.h"

namespace ok {
namespace {

// The reader's buffer held 1024 bytes of UTF-16: longer values do not fit.
constexpr qsizetype kMaxValueCharacters = 512;

QString GroupOf(const QString& subKey)
{
    QString group = subKey;
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (group.endsWith(QLatin1Char('/'))) group.chop(1);
    return group;
}

QString KeyMarker() { return QStringLiteral(".key"); }

}  // namespace

QString RegistryFilePath(RegistryRoot root)
{
    if (root == RegistryRoot::CurrentUser) {
        QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (base.isEmpty()) base = JoinPath(QDir::homePath(), QStringLiteral(".config"));
        return JoinPath({base, QStringLiteral("OstrikKestrana"), QStringLiteral("registry.ini")});
    }
    QString base = qEnvironmentVariable("OK_SYSTEM_CONFIG_DIR");
    if (base.isEmpty()) base = QStringLiteral("/etc/OstrikKestrana");
    return JoinPath(base, QStringLiteral("registry.ini"));
}

int WriteRegistryString(RegistryRoot root, const QString& subKey, const QString& valueName, const QString& text)
{
    const QString file = RegistryFilePath(root);
    if (!MakeOwnerOnlyFolder(QFileInfo(file).absolutePath())) return 0;
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(GroupOf(subKey));
    settings.setValue(KeyMarker(), true);  // the key exists even before it holds values
    settings.setValue(valueName, text);
    settings.endGroup();
    // Forces the write now, so that status() can report a failure; left to the destructor, it
    // would come after the result was chosen.
    settings.sync();
    return settings.status() == QSettings::NoError ? 1 : 0;
}

int ReadRegistryString(RegistryRoot root, const QString& subKey, const QString& valueName, QString* text)
{
    const QString file = RegistryFilePath(root);
    if (!QFileInfo::exists(file)) return 0;
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(GroupOf(subKey));
    // A parent made only by a write to A\B has no marker, but its child group shows that A exists.
    const bool keyExists = settings.contains(KeyMarker()) || !settings.childGroups().isEmpty();
    if (!keyExists) return 0;
    const QVariant value = settings.value(valueName);
    settings.endGroup();
    QString read = value.isValid() ? value.toString() : QString();
    if (!value.isValid() || read.size() > kMaxValueCharacters) {
        if (text != nullptr) text->clear();
        return 0;
    }
    // The length check comes first, so 600 characters with a NUL at index 3 are refused, not cut
    // to 3.
    const qsizetype nul = read.indexOf(QChar(u'\0'));
    if (nul >= 0) read.truncate(nul);
    if (text != nullptr) *text = read;
    return 1;
}

}  // namespace ok
