#pragma once

// The scheduler's directory functions: the account test, the user queries
// with its own record layout (records held by value), and the date-window
// tests of its runs. Nothing is shown; results are returned.

#include "platform/Clock.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace ok::tollwick {

// One user. Times are local; an invalid QDateTime means none.
struct CSelDomainUsersInfo {
    QString m_strName;
    QString m_strDN;
    int m_nDaysSinceSet = -1;
    QDateTime m_tPasswordLastSet;
    QDateTime m_tPasswordExpiry;
    QDateTime m_tBadPasswordTime;
    QString m_strPasswordLastSet;
    QString m_strPasswordExpiry;  // the expiry, "Never Expired", or empty
    QString m_strBadPasswordTime;
    QString m_strMail;
    bool m_bMustChangePassword = false;
};

}  // namespace ok::tollwick

// Every member moves by its bytes: the list of users grows without copying records.
Q_DECLARE_TYPEINFO(ok::tollwick::CSelDomainUsersInfo, Q_RELOCATABLE_TYPE);

namespace ok::tollwick {

struct stDomainUsersResult {
    QList<CSelDomainUsersInfo> m_lstUsers;
    int m_nRowsSeen = 0;            // every result row, left-out rows too
    int m_nMaxPasswordAgeDays = 0;  // the domain's, -1 when passwords never expire
    bool m_bSubtree = false;        // true for QueryUsersOfDomain, false for QueryUsersOfOUs
    // Set by a failed query when the connection itself failed (connect, TLS,
    // bind, a lost link or a timeout), as opposed to a refused search.
    bool m_bConnectionFailed = false;
    // The chosen OUs that no longer exist, passed over by QueryUsersOfOUs.
    QStringList m_arrGoneOUDNs;
};

// True when the account can bind and read the domain's naming context object.
bool CheckDomainCredentials(const QString& domain, const QString& user, const QString& password, const QString& server);

// The users of each OU in order. An OU that no longer exists is passed over,
// so chosen OUs that are all gone give a successful query with no users; any
// other failure or an unreadable naming context returns false (users found
// so far stay in the list).
bool QueryUsersOfOUs(stDomainUsersResult* result, const QStringList* ouDns, const QString& server, const QString& user,
                     const QString& password, const ok::Clock* clock = nullptr);
// The users of the whole domain. False on any failure.
bool QueryUsersOfDomain(stDomainUsersResult* result, const QString& server, const QString& user,
                        const QString& password, const ok::Clock* clock = nullptr);

// 1 when `date` lies after the moment `days` days before now, 0 when equal,
// -1 when earlier; 0 when either time is invalid. Local calendar times.
int IsAfterDaysAgo(int days, const QDateTime& date, const ok::Clock* clock = nullptr);
// 1 when `date` lies before the moment `days` days after now, 0 when equal,
// -1 when later; 0 when either time is invalid.
int IsBeforeDaysAhead(int days, const QDateTime& date, const ok::Clock* clock = nullptr);

}  // namespace ok::tollwick
