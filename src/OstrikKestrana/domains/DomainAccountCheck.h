#pragma once

// The step before every navigation command and every tab activation: read
// the domain's connection settings and test the account.

#include "common/directory/BindFailure.h"

#include <QString>

namespace ok::console {

struct ConsoleServices;

struct DomainAccountResult {
    bool ok = false;
    QString domain;           // line 1 of the settings (the active domain when they could not be read)
    QString errorText;        // on failure: the error text (it begins with a blank)
    ok::BindFailure failure;  // on failure: its cause

    // On failure: the domain in double quotes, the error text and any TLS cause.
    QString Message() const;
};

// ACTIVE_DOMAIN is the trimmed tab label. An empty or unusable name, or
// settings that cannot be read, fail the test without any bind. The settings
// are read from the services' data root (the active tab's own folder when it
// stands for that domain) and tested through their directory.
DomainAccountResult TestDomainAccount(const ConsoleServices& services, const QString& activeDomain);

// The error text when the settings file of the domain cannot be read.
inline const QString kSettingsUnreadableError = QStringLiteral(" Connection settings could not be read !");

}  // namespace ok::console
