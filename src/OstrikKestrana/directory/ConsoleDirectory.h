#pragma once

// The console's directory functions: the account test, domain discovery,
// the OU list and the user queries with their records. Errors are returned,
// never shown; the functions may run on worker threads.

#include "common/directory/BindFailure.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace ok::console {

// One OU or container of the domain.
struct CDomainOUsData {
    QString m_strName;
    QString m_strDN;
};

// One user of a query. Times are local; an invalid QDateTime means none.
struct CSelDomainUsersInfo {
    QString m_strName;
    QString m_strDN;
    QString m_strMail;
    int m_nDaysSinceSet = -1;
    QDateTime m_tPasswordLastSet;
    QDateTime m_tPasswordExpiry;
    QDateTime m_tBadPasswordTime;
    QString m_strPasswordLastSet;
    QString m_strPasswordExpiry;  // the expiry, "Never Expired", or empty
    QString m_strBadPasswordTime;
    bool m_bMustChangePassword = false;
};

// The caller's query record. The records belong to the list.
struct stDomainUsersResult {
    std::vector<std::unique_ptr<CSelDomainUsersInfo>> m_lstUsers;
    int m_nRowsSeen = 0;            // every result row, left-out rows too
    int m_nMaxPasswordAgeDays = 0;  // the domain's, -1 when passwords never expire
    bool m_bSubtree = false;        // true before QueryUsersOfDomain, false before QueryUsersOfOUs
};

// The error texts of the account test and the domain search.
inline const QString kInvalidCredentialError = QStringLiteral(" Invalid credential !");
inline const QString kDomainNotContactedError =
    QStringLiteral(" Domain either does not exist or could not be contacted !");

// kInvalidCredentialError for a refused logon, kDomainNotContactedError for
// every other failure code.
QString GetDomainErrorText(int ldapResultCode);

// Tests the account: binds and reads the domain's naming context object.
// On failure sets *errorText (when given) and returns false; untouched on success.
// *FAILURE (when given) gets the cause, naming the server (kind None on success).
bool CheckDomainCredentials(const QString& domain, const QString& user, const QString& password, const QString& server,
                            QString* errorText, ok::BindFailure* failure = nullptr);

// Finds the server for a typed domain name (its primary domain controller by
// DNS, else the typed text) and the domain's NetBIOS name (empty when the
// partitions hold none). On failure only *errorText and *failure are set.
bool ConnectToDomain(const QString& domain, const QString& user, const QString& password, QString* netbiosName,
                     QString* server, QString* errorText, ok::BindFailure* failure = nullptr);

// The domain object, its OUs, organizations and containers, nothing under
// CN=System, in the order the directory returned them. On success *ous is
// replaced; on failure it is left as it was.
bool EnumerateDomainOUs(QList<CDomainOUsData>* ous, const QString& server, const QString& user,
                        const QString& password);
void FreeDomainOUsList(QList<CDomainOUsData>* ous);

// The users of the whole domain (set m_bSubtree first). False when the bind,
// the domain's maximum age or the search fails; what was appended stays.
bool QueryUsersOfDomain(stDomainUsersResult* result, const QString& server, const QString& user,
                        const QString& password, const ok::Clock* clock = nullptr);
// The users of each OU in order (one level when m_bSubtree is false). An OU
// that no longer exists is passed over; any other failure, or every chosen
// OU gone, returns false. An empty list returns true.
bool QueryUsersOfOUs(stDomainUsersResult* result, const QStringList* ouDns, const QString& server, const QString& user,
                     const QString& password, const ok::Clock* clock = nullptr);
void FreeDomainUsersList(stDomainUsersResult* result);

// The account test and then, once it passed, the users of the whole domain
// (OUDNS null: a subtree search) or of the chosen OUs (one level), on one
// connection with one bind.
struct AccountUsersRequest {
    QString domain, user, password, server;
    const QStringList* ouDns = nullptr;
    const ok::Clock* clock = nullptr;
    std::function<void()> accepted;  // runs once the account test passed, before the users come
};
struct AccountUsersOutcome {
    bool accepted = false;  // the account test passed
    QString errorText;      // when it failed: as CheckDomainCredentials gives it
    ok::BindFailure failure;
    bool queried = false;  // the query ran to its end, as the query functions return
};
AccountUsersOutcome CheckAndQueryUsers(const AccountUsersRequest& request, stDomainUsersResult* result);

}  // namespace ok::console
