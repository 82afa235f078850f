#pragma once

// The checks of the three account fields that the first-run page and the
// connection settings dialog share, and the texts around a connection.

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

// The error texts of the account test and the domain search.
inline const QString kInvalidCredentialError = QStringLiteral(" Invalid credential !");
inline const QString kDomainNotContactedError =
    QStringLiteral(" Domain either does not exist or could not be contacted !");

// A failed test or search: the domain in double quotes, then the error text.
QString ConnectionFailureMessage(const QString& domain, const QString& errorText);

}  // namespace ok::console
