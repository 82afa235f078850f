#pragma once

// The two directory calls of the domain area: the account test and the
// domain search. The console uses the shared directory core (TLS with the
// certificate verified, bounded waits); tests put a fake in
// ConsoleServices::accounts.

#include "common/directory/BindFailure.h"

#include <QString>

namespace ok::console {

struct ConsoleServices;

class AccountDirectory {
public:
    virtual ~AccountDirectory() = default;
    // True when the account binds; otherwise *errorText is the error text
    // (it begins with a blank) and *failure its cause (when given).
    virtual bool CheckDomainCredentials(const QString& domain, const QString& user, const QString& password,
                                        const QString& server, QString* errorText, ok::BindFailure* failure) = 0;
    // Finds the server and the NetBIOS name of a typed domain (or server) name.
    virtual bool ConnectToDomain(const QString& domain, const QString& user, const QString& password,
                                 QString* netbiosName, QString* server, QString* errorText,
                                 ok::BindFailure* failure) = 0;
};

// The services' directory, or the real one when none is set.
AccountDirectory& Accounts(const ConsoleServices& services);

}  // namespace ok::console
