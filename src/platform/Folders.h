#pragma once

#include <QString>
#include <QStringList>

namespace ok {

// The folder of the running program: what ships with the programs lives here
// (the mail program, help pages). No trailing separator.
QString ProgramFolder();
// Tests and tools may point the program folder elsewhere; an empty text restores the default.
void SetProgramFolderOverride(const QString& folder);

// The data root: everything the programs write or share (info/, Temp Data/,
// test/, archives, logs, lock files). OSTRIK_DATA_DIR when set, else the
// program folder. No trailing separator.
QString DataRoot();

// Joins path parts with '/', never doubling a separator.
QString JoinPath(const QString& first, const QString& second);
QString JoinPath(const QStringList& parts);

// True when NAME may safely become one path component: not empty, not "." or
// "..", and free of '/', '\\', NUL and control characters.
bool IsSafePathComponent(const QString& name);

// True when no component of PATH below the data root (the file's own name
// included) is a symbolic link; true for a path outside the data root. The
// writers check it so nothing they write lands where a planted link points.
bool FollowsNoLinkBelowDataRoot(const QString& path);

// Creates FOLDER and its parents with owner-only permissions (0700). Below
// the data root, a component that is a symbolic link (or not a folder) is
// refused: false, and nothing is made through it. *WHY (when given) then
// says why.
bool MakeOwnerOnlyFolder(const QString& folder, QString* why = nullptr);

}  // namespace ok
