#pragma once

// A domain's SMTP account as typed values, read once from its e-mail settings
// file. The two programs read the file's switches and port differently; each
// names its reading, and nothing else looks at the stored texts.

#include "common/settingsfiles/EmailSettingFile.h"

#include <QString>

#include <optional>

namespace ok::mail {

enum class MailAccountReading {
    // The scheduler's: a switch is on for "Yes" in any mix of case, off for
    // anything else; the port is read as a decimal number (empty: 0).
    Scheduler,
    // The console editor's: a switch is on for exactly "Yes", off for exactly
    // "No", and keeps its default otherwise (authentication on, SSL off); an
    // empty port is shown as 25.
    ConsoleEditor,
};

struct MailAccount {
    QString server;
    int port = 0;
    bool authentication = false;  // the server requires a login
    QString user;
    QString password;  // in clear; never shown or logged
    bool ssl = false;
    QString sender;

    bool operator==(const MailAccount&) const = default;
};

MailAccount MailAccountFrom(const EmailSettingFile& stored, MailAccountReading reading);

// The account of the e-mail settings file at PATH; none when it cannot be read.
std::optional<MailAccount> ReadMailAccount(const QString& path, MailAccountReading reading);

}  // namespace ok::mail
