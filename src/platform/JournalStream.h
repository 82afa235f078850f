#pragma once

#include <QByteArray>

namespace ok {

// True when FD is the stream systemd connected to the journal: JOURNAL_STREAM
// (what systemd sets, "<device>:<inode>" in decimal) names FD's device and
// inode. The journal stamps every line itself; nothing else does.
bool IsJournalStream(int fd, const QByteArray& journalStream);

}  // namespace ok
