#pragma once

// The console's one door to the directory: the account test, the domain
// search, the OU list and the user queries. Pages reach it through
// ConsoleServices::directory (DirectoryOf); the running program leaves that
// null and gets the live directory, tests put the scripted one from
// tests/support/gui in its place. Each call may run on a worker thread; on
// the window thread it waits in steps when a WindowThreadQuery is alive.

#include "OstrikKestrana/directory/ConsoleDirectory.h"

namespace ok::console {

struct ConsoleServices;

class Directory {
public:
    virtual ~Directory() = default;
    // True when the account binds; otherwise *errorText is the error text
    // (it begins with a blank) and *failure its cause (when given).
    virtual bool CheckDomainCredentials(const QString& domain, const QString& user, const QString& password,
                                        const QString& server, QString* errorText, ok::BindFailure* failure) = 0;
    // Finds the server and the NetBIOS name of a typed domain (or server) name.
    virtual bool ConnectToDomain(const QString& domain, const QString& user, const QString& password,
                                 QString* netbiosName, QString* server, QString* errorText,
                                 ok::BindFailure* failure) = 0;
    // The domain object, its OUs and containers; *ous untouched on failure.
    virtual bool EnumerateDomainOUs(QList<CDomainOUsData>* ous, const QString& server, const QString& user,
                                    const QString& password) = 0;
    // The users of the whole domain, or of the chosen OUs in order.
    virtual bool QueryUsersOfDomain(stDomainUsersResult* result, const QString& server, const QString& user,
                                    const QString& password, const ok::Clock* clock) = 0;
    virtual bool QueryUsersOfOUs(stDomainUsersResult* result, const QStringList* ouDns, const QString& server,
                                 const QString& user, const QString& password, const ok::Clock* clock) = 0;
    // Generate's work: the account test and, once it passed, the query (see
    // ok::console::CheckAndQueryUsers). By default the two calls above; the
    // real directory does both on one connection.
    virtual AccountUsersOutcome CheckAndQueryUsers(const AccountUsersRequest& request, stDomainUsersResult* result);
};

// The real directory (the console's directory functions, bounded waits).
Directory& LiveDirectory();
// The services' directory, or the real one when none is set.
Directory& DirectoryOf(const ConsoleServices& services);

}  // namespace ok::console
