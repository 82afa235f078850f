/*
 * Remembers for each domain the digest of its last refused account and when that was, behind one
 * mutex. A caller digests the account, asks MayTry, and passes the test's outcome to Record.
 */
#include "Tollwick/RefusedAccounts.h"

#include <QCryptographicHash>

namespace ok::tollwick {

namespace {

bool SameMinute(const QDateTime& a, const QDateTime& b)
{
    return a.date() == b.date() && a.time().hour() == b.time().hour() && a.time().minute() == b.time().minute();
}

}  // namespace

QByteArray AccountDigest(const DomainConnectionSettings& account)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString* value : {&account.domain, &account.user, &account.password, &account.server}) {
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(value->utf16()), value->size() * 2));
        // The zero byte ends each value; without it "ab", "c" and "a", "bc" would give the same
        // digest.
        hash.addData(QByteArrayView("\0", 1));
    }
    return hash.result();
}

bool RefusedAccounts::MayTry(const QString& F, const QByteArray& digest, const QDateTime& now, bool alertMinute) const
{
    std::lock_guard guard(m_lock);
    const auto refusal = m_refusals.constFind(F);
    if (refusal == m_refusals.cend() || refusal->digest != digest) return true;
    // A second try within the same alert minute falls through to the hour's wait.
    if (alertMinute && !SameMinute(refusal->lastTry, now)) return true;
    const qint64 since = refusal->lastTry.secsTo(now);
    return since >= kRetrySeconds || since < 0;  // a clock set back does not block for long
}

void RefusedAccounts::Record(const QString& F, const QByteArray& digest, AccountTestResult result, const QDateTime& now)
{
    std::lock_guard guard(m_lock);
    // Any other result leaves an earlier refusal and its time as they were.
    if (result == AccountTestResult::InvalidCredentials)
        m_refusals.insert(F, {digest, now});
    else if (result == AccountTestResult::Ok)
        m_refusals.remove(F);
}

}  // namespace ok::tollwick
