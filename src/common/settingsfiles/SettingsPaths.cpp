/*
 * Builds paths below a domain folder through ResolvePathIgnoringCase, which keeps a part as given
 * when nothing on disk matches, so a returned path need not exist.
 */
#include "common/settingsfiles/SettingsPaths.h"

#include "platform/CaseInsensitivePath.h"
#include "platform/Folders.h"

namespace ok::settingsfiles {

QString FileInDomain(const QString& domainFolder, const QString& folder, const QString& file)
{
    return ResolvePathIgnoringCase(domainFolder, {folder, file});
}

QString FolderInDomain(const QString& domainFolder, const QString& folder)
{
    return ResolvePathIgnoringCase(domainFolder, {folder});
}

QString NamedFileInDomain(const QString& domainFolder, const QString& folder, const QString& name)
{
    // Tested before joining; the empty result is the refusal, which callers have to check.
    if (!IsSafePathComponent(name)) return QString();
    return FileInDomain(domainFolder, folder, name);
}

}  // namespace ok::settingsfiles
