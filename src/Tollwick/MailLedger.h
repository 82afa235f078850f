#pragma once

// What a domain's alert run has handed to the mail server today. The entry
// for a mail is written right after the server accepted it, so a run started
// again after the scheduler was killed skips what went out before: no mail
// goes out twice and none is lost. A mail whose acceptance the scheduler never
// learnt of can go out again: one whose reply was cut off (a lost connection,
// a stop that shut the socket), one the mail program delivered but the
// scheduler was killed before that program ended, and one accepted in the
// moment between the reply and the ledger's write. The file is not synced: it
// outlives the process, not the machine.
//
// One file per domain: <data root>/Temp Data/OKZTR Backup/MailLedger/<domain
// folder>, owner-only (0600); neither it nor a folder on the way below the
// data root is opened through a symbolic link, and a file with a second name
// (a hard link) is refused. UTF-8 text, every line ended by one LF:
//
//   line 1    the day the entries belong to, "yyyy-MM-dd"; a ledger of
//             another day is emptied when it is opened
//   then      one entry per line, each appended with a single write as it happens:
//               "sent" TAB key          the server accepted the mail
//               "failed-copy" TAB key   the copy of the failed mail was kept
//                                       under Failed/ (once per mail and day)
//             key = the mail's kind; for a reminder followed by TAB, the
//             user's distinguished name, TAB and the reminder's number for
//             that user within the run (from 1: one run can remind a user
//             twice, and users can share an address, so neither the address
//             nor the name alone tells the mails apart)
//
// Every field is percent-encoded (RFC 3986: letters, digits and "-._~" kept),
// so none holds a TAB or a line break. A last line without its LF (a write cut
// short by a kill) is not an entry: it is taken away when the ledger is
// opened. A write that fails part-way while the run goes on is taken back at
// once, so every later entry starts its own line.

#include "platform/SafeFiles.h"

#include <QByteArray>
#include <QDate>
#include <QSet>
#include <QString>

#include <cerrno>
#include <optional>
#include <utility>

namespace ok::tollwick {

// What makes a mail of an alert run itself.
struct LedgerKey {
    QString kind;    // "Notification", "Users" or "Users mail Status"
    QString userDn;  // reminders only
    int number = 0;  // reminders only: the user's reminder number in the run, from 1
};

class MailLedger {
public:
    // Opens (creating it when missing) DOMAIN_FOLDER's ledger for DAY below
    // DATA_ROOT. When it cannot be opened, IsOpen() is false, Error() says
    // why, nothing is held and nothing is recorded.
    MailLedger(const QString& dataRoot, const QString& domainFolder, const QDate& day);
    MailLedger(const MailLedger&) = delete;
    MailLedger& operator=(const MailLedger&) = delete;

    // The path of DOMAIN_FOLDER's ledger below DATA_ROOT.
    static QString PathOf(const QString& dataRoot, const QString& domainFolder);

    bool IsOpen() const { return m_file.IsOpen(); }
    const QString& Error() const { return m_error; }

    bool WasSent(const LedgerKey& key) const { return m_entries.contains(EntriesOf(key).sent.digest); }
    bool FailedCopyKept(const LedgerKey& key) const { return m_entries.contains(EntriesOf(key).failedCopy.digest); }
    // Append the entry and hand it to the system at once (it survives the
    // process). False, with Error(), when it could not be written; the file
    // is then as it was before, or (when a part written cannot be taken back)
    // the ledger is closed and records nothing more.
    bool RecordSent(const LedgerKey& key) { return Append(EntriesOf(key).sent); }
    bool RecordFailedCopy(const LedgerKey& key) { return Append(EntriesOf(key).failedCopy); }

private:
    // An entry is held as the first 128 bits of its SHA-256: a run of
    // thousands of reminders keeps a few bytes per mail, not its line.
    using Digest = std::pair<quint64, quint64>;
    static Digest DigestOf(const QByteArray& entry);
    struct Entry {
        QByteArray line;  // without its LF
        Digest digest;
    };
    // A key's two entries. A mail's key is looked up twice and then recorded:
    // its entries are made and hashed once, for the key last asked about.
    struct KeyEntries {
        LedgerKey key;
        Entry sent;
        Entry failedCopy;
    };
    const KeyEntries& EntriesOf(const LedgerKey& key) const;
    bool Append(const Entry& entry);
    // Closes the ledger with WHAT went wrong and the system's reason ERROR (none when 0).
    void Fail(const QString& what, int error = errno);

    FileDescriptor m_file;
    QString m_error;
    QSet<Digest> m_entries;
    mutable std::optional<KeyEntries> m_lastKey;
};

}  // namespace ok::tollwick
