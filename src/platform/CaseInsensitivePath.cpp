/*
 * Finds names on disk ignoring case, listing a folder only when the exact name is not there. A
 * path is resolved from left to right, each part looked up in the folder found so far. Lookups and
 * public listings share one sorted listing, so the same entry wins each time.
 */
#include "platform/CaseInsensitivePath.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "platform/Folders.h"

namespace ok {
namespace {

QStringList ListAll(const QString& folder, QDir::Filters filters)
{
    QStringList names =
        QDir(folder).entryList(filters | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int byCase = a.compare(b, Qt::CaseInsensitive);
        if (byCase != 0) return byCase < 0;
        // Names differing only in case need a fixed order: "Mail" sorts before "mail", so a lookup
        // of "MAIL" gives "Mail".
        return a < b;
    });
    return names;
}

}  // namespace

QString ResolveNameIgnoringCase(const QString& folder, const QString& name)
{
    if (name.isEmpty()) return QString();
    const QString exact = JoinPath(folder, name);
    const QFileInfo exactInfo(exact);
    // exists() follows links and is false for a dangling one; isSymLink() makes that name count as
    // present too.
    if (exactInfo.exists() || exactInfo.isSymLink()) return name;
    for (const QString& entry : ListAll(folder, QDir::AllEntries)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return entry;
    }
    return QString();
}

QString ResolvePathIgnoringCase(const QString& base, const QStringList& parts)
{
    QString path = base;
    for (const QString& part : parts) {
        const QString found = ResolveNameIgnoringCase(path, part);
        // Below a part that does not exist the lookups find nothing, so the remaining parts are
        // kept as given too.
        path = JoinPath(path, found.isEmpty() ? part : found);
    }
    return path;
}

QStringList ListEntriesSorted(const QString& folder, EntryKind kind)
{
    switch (kind) {
        case EntryKind::Folders: return ListAll(folder, QDir::Dirs);
        case EntryKind::Files: return ListAll(folder, QDir::Files);
        case EntryKind::FilesNotLinks: return ListAll(folder, QDir::Files | QDir::NoSymLinks);
    }
    return {};
}

}  // namespace ok
