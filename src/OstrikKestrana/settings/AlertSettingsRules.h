#pragma once

// The alert configuration page's decisions: what each control shows after a
// load, which controls are enabled, the Apply checks in their order and the
// file Apply writes. Plain values in and out.

#include "OstrikKestrana/core/ConsoleTexts.h"
#include "common/settingsfiles/NotificationFile.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace ok::console {

// The reminder rules of the users' mails (the radio buttons).
enum class ReminderRule { EveryDay = 0, ThreeTimes = 1, OnlyWhen = 2 };

// The admin report's day choices: "1 Day", "7 Days", "15 Days", "30 Days", "Custom".
inline constexpr int kCustomDayIndex = 4;
QStringList DayChoiceTexts();
// The preset of a day choice ("1", "7", "15", "30"); empty for "Custom".
QString DayChoicePreset(int index);

// What the page shows and Apply takes.
struct AlertPageValues {
    bool switchOn = true;
    QString hour = QStringLiteral("10");
    QString minute = QStringLiteral("00");
    bool notifyAdmin = true;
    int dayIndex = 3;
    QString customDays = QStringLiteral("7");  // the typed custom count (shown for "Custom")
    QString adminAddresses;
    QString templateName;
    bool notifyUsers = true;
    ReminderRule rule = ReminderRule::EveryDay;
    QString everyDay = QStringLiteral("14");
    QString first = QStringLiteral("14");
    QString second = QStringLiteral("7");
    QString last = QStringLiteral("3");
    QString onlyWhen = QStringLiteral("1");
    QString userText = DefaultUserText();  // line breaks as CR LF
    QString ous = QStringLiteral("All");
    QStringList ouNames;
    QStringList ouDns;

    static QString DefaultUserText();
    // The day count Apply stores: the preset of the choice, or the custom count.
    QString DayWindow() const;
};

// The page after reading FILE over PREVIOUS: the texts as stored, the day
// choice by the custom flag ("Customtrue": "Custom"; "Customfalse": the preset
// equal to the count, else the previous choice), the rule by its code (an
// unknown code, as in a damaged file, selects the every-day rule).
AlertPageValues ValuesFromFile(const NotificationFile& file, const AlertPageValues& previous);

// The file Apply writes from checked VALUES.
NotificationFile FileFromValues(const AlertPageValues& values);

// The controls that can be enabled, by the page's state.
struct AlertEnables {
    bool selectOus = false;
    bool alertTime = false;    // hour and minute
    bool notifyAdmin = false;  // the check box
    bool adminFields = false;  // addresses, day choice, template combo and its three buttons
    bool customDaysShown = false;
    bool customDays = false;
    bool notifyUsers = false;  // the check box
    bool rules = false;        // the three radios
    bool everyDay = false;
    bool threeTimes = false;  // first, second, last
    bool onlyWhen = false;
    bool userText = false;
    bool operator==(const AlertEnables&) const = default;
};
AlertEnables ComputeAlertEnables(const AlertPageValues& values);

enum class AlertField { None, AdminAddresses, CustomDays, EveryDay, First, Second, Last, OnlyWhen, UserText };

struct AlertApplyCheck {
    QString message;  // empty: every check passed
    AlertField field = AlertField::None;
    bool Passed() const { return message.isEmpty(); }
};

// Apply's checks in order (only for a page that is switched on). Trims the
// addresses and the custom count in VALUES and, with the admin report on,
// stores the addresses with "," made ";" (line breaks are separators), as the
// file will hold them. Before them all, the typed texts (the addresses and
// the user text) must hold nothing the scheduler refuses to read.
AlertApplyCheck CheckAlertApply(AlertPageValues& values);

inline const QString kEnterAdminAddressMessage = QStringLiteral("Please enter administrator email address.");
// The typed texts as the refusal of a value the scheduler cannot read names them.
inline const QString kAdminAddressesField = QStringLiteral("Administrator email address");
inline const QString kUserTextField = QStringLiteral("User notification text");
inline const QString kEnterValidDaysMessage = QStringLiteral("Please enter valid days.");
inline const QString kSettingsFileErrorMessage =
    QStringLiteral("Settings file was not found. Please reinstall the software");
inline const QString kAlertConfiguredMessage = QStringLiteral("Alert configured successfully.");
inline const QString kDefaultTemplateModifyMessage = QStringLiteral("Default template cannot be modified.");
inline const QString kDefaultTemplateDeleteMessage = QStringLiteral("Default template cannot be deleted.");
inline const QString kTemplateInUseMessage = QStringLiteral(
    "You can not delete selected template because it is being used in applied settings. Please apply another "
    "template then delete this template. ");
inline const QString kRemoveTemplateQuestion = QStringLiteral("Do you want to remove selected template?");
inline const QString kDiscardChangesQuestion =
    QStringLiteral("The alert settings were changed and not applied. Do you want to discard the changes?");

// The notifier switch as the page shows it, from the first line of the switch
// file (none: missing or unreadable). It is on only for exactly "1", as the
// scheduler reads it; Apply is offered while the file says neither "1" nor "0".
struct NotifierSwitchShown {
    bool on = false;
    bool applyEnabled = false;
    bool operator==(const NotifierSwitchShown&) const = default;
};
NotifierSwitchShown ShowNotifierSwitch(const std::optional<QString>& line);

inline const QString kSwitchNotWrittenMessage =
    QStringLiteral("The notifier switch could not be written, so the scheduler does not follow this change.");
inline const QString kSettingsFileIsLinkMessage =
    QStringLiteral("The settings file is a symbolic link, so it was not written:");

// What Apply says when a file could not be written: a link is said to be one
// (with the file's PATH); otherwise FAILURE, and the writer's ERROR on a line
// of its own when there is one.
QString FileNotWrittenMessage(const QString& path, bool isLink, const QString& failure, const QString& error);

// "SampleTemplate1" and "SampleTemplate2", ignoring case.
bool IsDefaultTemplate(const QString& name);

}  // namespace ok::console
