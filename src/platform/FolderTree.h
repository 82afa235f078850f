#pragma once

#include <QString>

namespace ok {

// Removes the folder PATH with everything in it; read-only files are made
// writable first. Returns 1 when the folder itself is gone, 0 otherwise
// (also when it did not exist). Stops at the first file of a folder that
// cannot be deleted, leaving the rest of that folder in place; a failure
// inside a sub-folder does not stop the others. Symbolic links are removed as
// links, never followed.
int DeleteFolderTree(const QString& path);

}  // namespace ok
