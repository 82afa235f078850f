#pragma once

// The checks of the three account fields that the first-run page and the
// connection settings dialog share, and the texts around a connection.

#include "OstrikKestrana/directory/ConsoleDirectory.h"
#include "common/directory/BindFailure.h"

#include <QString>

namespace ok::console {

struct ConnectionFields {
    QString domain;
    QString user;
    QString password;
};

enum class ConnectionFieldError { None, EmptyDomain, EmptyUser, UserFormat, EmptyPassword };

// The domain and the user name trimmed at both ends; the password as typed
// (blanks can belong to a password).
ConnectionFields TrimConnectionFields(const QString& domain, const QString& user, const QString& password);

// The first failing check, in the order domain, user, user-name form, password
// (a password of only blanks is none).
ConnectionFieldError CheckConnectionFields(const ConnectionFields& fields);
QString ConnectionFieldMessage(ConnectionFieldError error);

// The line under the user name field: the two accepted forms.
QString UserNameFormsHint();

// A failed test or search: the domain in double quotes, then the error text.
QString ConnectionFailureMessage(const QString& domain, const QString& errorText);
// The same, and where the directory refused the TLS session (its certificate
// not trusted or made out for another host, or TLS refused) a second line
// naming that cause; the error text itself stays as it is.
QString ConnectionFailureMessage(const QString& domain, const QString& errorText, const ok::BindFailure& failure);
// A failed domain search (the first-run page, the add-domain dialog): as
// above, and where no server answered a second line: a name without DNS
// records is better typed as a domain controller's name or address; any
// other server that did not answer is named.
QString DomainSearchFailureMessage(const QString& domain, const QString& errorText, const ok::BindFailure& failure);
// The line for standard error that names such a cause with the domain; empty
// for every other failure.
QString ConnectionCauseLine(const QString& domain, const ok::BindFailure& failure);

}  // namespace ok::console
