#pragma once

// The step before every navigation command and every tab activation: read
// the domain's connection settings and test the account.

#include <QString>

namespace ok::console {

class AccountDirectory;

struct DomainAccountResult {
    bool ok = false;
    QString domain;   // line 1 of the settings (the active domain when they could not be read)
    QString message;  // on failure: the domain in double quotes and the error text
};

// ACTIVE_DOMAIN is the trimmed tab label. An empty or unusable name, or
// settings that cannot be read, fail the test without any bind.
DomainAccountResult TestDomainAccount(AccountDirectory& directory, const QString& dataRoot,
                                      const QString& activeDomain);

// The error text when the settings file of the domain cannot be read.
inline const QString kSettingsUnreadableError = QStringLiteral(" Connection settings could not be read !");

}  // namespace ok::console
