#pragma once

// What stands where a plain file or folder of the programs belongs. The
// readers and writers refuse anything else (a symbolic link, a FIFO, a
// socket, a device) without saying what it was; this names it, so a refusal
// can be told apart from a file never written and said in words.

#include <QString>

#include <optional>

namespace ok {

enum class PlainEntry { File, Folder };

// The state of PATH below BASE (BASE itself is not examined).
struct PathState {
    enum Kind {
        Plain,     // every folder on the way is a folder and PATH is what it should be
        Missing,   // nothing at all at PATH, or at a folder on its way (all above it plain folders)
        Obstacle,  // something else: AT and WHAT say what and where
    } kind = Plain;
    QString at;    // the first path on the way that is not what it should be
    QString what;  // "a symbolic link", "a FIFO", "a socket", "a device", "a folder", "a file", ...
};

// Walks from BASE down to PATH without following links: every component but
// the last must be a folder, the last a regular file that opens for reading
// (LAST File) or a folder (LAST Folder). A component that cannot be examined
// is an obstacle too (WHAT gives the system's reason).
PathState ExaminePath(const QString& base, const QString& path, PlainEntry last);

// "<AT>" is WHAT: the words of an obstacle, with its path quoted.
QString DescribeObstacle(const PathState& state);

// Why FOLDER, a folder that is there, cannot be listed or entered by this
// process (the system's reason, e.g. no read permission); nothing when it
// can, or when nothing is there.
std::optional<QString> FolderNotListable(const QString& folder);

}  // namespace ok
