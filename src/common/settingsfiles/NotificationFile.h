#pragma once

#include "common/settingsfiles/OuScope.h"

#include <QString>
#include <optional>

namespace ok {

// AlertSetting/NotificationFile: the daily alert settings of a domain.
struct NotificationFile {
    QString m_strAlertHour;       // line 1, "00".."23"
    QString m_strAlertMinute;     // line 2, "00".."59"
    QString m_strNotifyAdmin;     // line 3, "Yes"/"No"
    QString m_strCustomFlag;      // line 4
    QString m_strCustomDays;      // line 5
    QString m_strAdminAddresses;  // line 6
    // Line 7 as the console edits it: real line breaks (CR LF). Stored with
    // every line break as "<br>"; the scheduler uses the stored form.
    QString m_strUserText;
    QString m_strTemplateName;  // line 8
    QString m_strNotifyUsers;   // line 9
    QString m_strRuleType;      // line 10: "0", "1", "2"
    // The rule lines: "0" has one (every-day), "1" three, "2" one (only-when);
    // any other rule text has none. Counts the rule does not call for stay empty.
    QString m_strEveryDayDays;
    QString m_strFirstDays;
    QString m_strSecondDays;
    QString m_strLastDays;
    QString m_strOnlyWhenDays;
    OuScope m_ouScope;

    // Line 7 in its stored (HTML) form, as the scheduler appends it to mails.
    QString StoredUserText() const;

    bool operator==(const NotificationFile&) const = default;
};

// The user text's line breaks: every CR LF, lone CR and lone LF becomes
// "<br>"; reading turns every "<br>" into CR LF.
QString EncodeUserMailText(const QString& text);
QString DecodeUserMailText(const QString& stored);

// "AlertSetting/NotificationFile" in DOMAIN_FOLDER, looked up ignoring case.
QString NotificationFilePath(const QString& domainFolder);

QString EncodeNotificationFile(const NotificationFile& settings);
// Reads by the readers' rules: lines 1..10, the rule lines that line 10 calls
// for (exact "0", "1", "2"), then the OU tail. Missing lines read as empty.
NotificationFile DecodeNotificationFile(const QString& text);

std::optional<NotificationFile> ReadNotificationFile(const QString& path);
// The same for the scheduler, which acts on it unattended: nothing either,
// with *DAMAGE saying why, when the file is there but cut short or damaged
// (see settingsfiles::ReadChecked); *DAMAGE is empty when it cannot be read.
std::optional<NotificationFile> ReadCheckedNotificationFile(const QString& path, QString* damage);
// Refuses (false, *error set) a one-value line that would hold a line break
// (addresses treat line breaks as separators; the user text becomes "<br>");
// writes atomically otherwise.
bool WriteNotificationFile(const QString& path, const NotificationFile& settings, QString* error = nullptr);

// AdsCheckinfo/AdsCheckinfofile: the notifier switch, "1" or "0" with no line
// feed. Read: the first line as it stands (the console ticks for exactly "1",
// clears for exactly "0", leaves its box otherwise; the scheduler runs only
// for exactly "1"); empty optional when the file cannot be opened.
QString NotifierSwitchFilePath(const QString& domainFolder);
std::optional<QString> ReadNotifierSwitch(const QString& path);
bool WriteNotifierSwitch(const QString& path, bool on, QString* error = nullptr);

}  // namespace ok
