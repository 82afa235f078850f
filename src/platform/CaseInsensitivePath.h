#pragma once

#include <QString>
#include <QStringList>

namespace ok {

// Folder and file names are compared ignoring case, as the settings tree was
// first written on a file system that ignores case.

// The real name of the entry NAME in FOLDER: an exact match first, else the
// first entry (in case-insensitive sorted order) equal to NAME ignoring case.
// Empty when there is none.
QString ResolveNameIgnoringCase(const QString& folder, const QString& name);

// BASE joined with PARTS, each part replaced by the name that exists on disk
// ignoring case; parts that do not exist are kept as given.
QString ResolvePathIgnoringCase(const QString& base, const QStringList& parts);

// Files includes symbolic links to files; FilesNotLinks leaves every link out.
enum class EntryKind { Folders, Files, FilesNotLinks };
// The names of the folders or regular files in FOLDER ("." and ".." left out),
// sorted ignoring case (ties broken by the exact text) so results are stable.
QStringList ListEntriesSorted(const QString& folder, EntryKind kind);

}  // namespace ok
