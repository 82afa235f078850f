#pragma once

// The domains whose stored directory account the server refused (wrong user
// name or password). Every bind with a refused account counts against the
// account's lock-out threshold, so the visits and the schedule worker share
// this one memory and try such an account again only when its connection
// settings file changes, at the domain's alert minute (so the day's alert
// still runs once the password is mended on the server), or after an hour.
// An unreachable server is not remembered: it costs no failed logon.

#include "Tollwick/directory/SchedulerDirectory.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <mutex>

namespace ok::tollwick {

// What identifies the stored account: a digest of its decoded values, kept
// in memory only.
QByteArray AccountDigest(const DomainConnectionSettings& account);

class RefusedAccounts {
public:
    static constexpr qint64 kRetrySeconds = 3600;

    // Whether the account of domain F, stored as DIGEST, may be tried at NOW.
    // ALERT_MINUTE: NOW is the domain's alert minute.
    bool MayTry(const QString& F, const QByteArray& digest, const QDateTime& now, bool alertMinute) const;
    // The outcome of a test made at NOW.
    void Record(const QString& F, const QByteArray& digest, AccountTestResult result, const QDateTime& now);

private:
    struct Refusal {
        QByteArray digest;
        QDateTime lastTry;
    };
    mutable std::mutex m_lock;
    QHash<QString, Refusal> m_refusals;
};

}  // namespace ok::tollwick
