#pragma once

// The decisions of the e-mail account editor, the test-mail dialog and the
// recipient dialog: plain values in, the first failing check's message (and
// the field to focus) out.

#include "OstrikKestrana/core/ConsoleTexts.h"
#include "common/settingsfiles/EmailSettingFile.h"

#include <QString>

namespace ok::console {

// What the account editor holds.
struct EmailAccountValues {
    QString server;
    QString port;
    bool authentication = true;
    QString user;
    QString password;  // in clear
    bool ssl = false;
    QString sender;

    // Server, port, user and sender trimmed; the password as typed (blanks may
    // be part of it). Save and test both check and use this form.
    EmailAccountValues Trimmed() const;
    // The account file's lines ("Yes"/"No" for the two switches).
    EmailSettingFile ToFile() const;
    // The editor's pre-fill from a stored account: an empty port becomes "25";
    // the switches are ticked for exactly "Yes", cleared for exactly "No" and
    // keep their defaults otherwise.
    static EmailAccountValues FromStored(const EmailSettingFile& stored);
};

enum class EmailAccountField { None, Server, Port, User, Password, Sender };

struct FieldCheck {
    QString message;  // empty: every check passed
    EmailAccountField field = EmailAccountField::None;
    bool Passed() const { return message.isEmpty(); }
};

// The editor's checks in order: no typed text holds what the scheduler
// refuses to read (a NUL, half a surrogate pair); server, port, (with
// authentication) user and password, sender present, sender valid.
FieldCheck CheckEmailAccount(const EmailAccountValues& values);

// The test-mail dialog's recipient: present, then one valid address.
QString CheckTestRecipient(const QString& recipient);

// The recipient dialog: the list present (after trimming), then every address
// valid, then a subject that stays on its line.
QString CheckReportRecipients(const QString& recipients, const QString& subject);

// The messages.
inline const QString kEnterServerMessage = QStringLiteral("Please enter server name.");
inline const QString kEnterPortMessage = QStringLiteral("Please enter port no.");
inline const QString kEnterSenderMessage = QStringLiteral("Please enter sender\u2019s email address.");
inline const QString kEnterEmailMessage = QStringLiteral("Please enter email address.");
inline const QString kEmailFileErrorMessage = QStringLiteral("Email setting file creating error !");
inline const QString kTestMailSentMessage = QStringLiteral("Test mail sent successfully.");
inline const QString kDefaultTestSubject = QStringLiteral("Ostrik Kestrana");

}  // namespace ok::console
