/*
 * Holds the decisions behind the alert configuration page as functions on AlertPageValues, with no
 * widgets and no file access. ValuesFromFile turns a loaded file into page values,
 * ComputeAlertEnables derives the enabled controls from them, CheckAlertApply tests and tidies
 * them in place, and FileFromValues makes the file to write. The check has to run before
 * FileFromValues on the same object, because the texts it trims and normalises are the ones
 * stored. Small helpers cover the default templates, the notifier switch and the wording of a
 * failed write.
 */
#include "OstrikKestrana/settings/AlertSettingsRules.h"

#include "OstrikKestrana/settings/EmailAccountChecks.h"
#include "common/settingsfiles/EmailAddressRule.h"
#include "common/settingsfiles/SettingsNames.h"
#include "platform/DecimalText.h"

namespace ok::console {

namespace {

constexpr int kMaxDays = 99999;

bool TooLarge(const QString& days) { return ReadDecimalInt(days) > kMaxDays; }

QString YesNo(bool on) { return on ? QStringLiteral("Yes") : QStringLiteral("No"); }

}  // namespace

// Custom follows the four fixed texts directly and so has index 4 (kCustomDayIndex). The schedule
// wizard's list has an all-days item in between and its custom index is 5, so the two constants
// must not be mixed.
QStringList DayChoiceTexts() { return FixedDayChoiceTexts() << kCustomDaysChoice; }

QString DayChoicePreset(int index)
{
    static const QStringList presets = {QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("15"),
                                        QStringLiteral("30")};
    // value() gives an empty string for an index outside the list, which is how "Custom" and -1
    // get their empty preset.
    return presets.value(index);
}

QString AlertPageValues::DefaultUserText()
{
    return QStringLiteral("Thank You !\r\nThis Mail is from Ostrik Kestrana.");
}

QString AlertPageValues::DayWindow() const
{
    return dayIndex == kCustomDayIndex ? customDays : DayChoicePreset(dayIndex);
}

AlertPageValues ValuesFromFile(const NotificationFile& file, const AlertPageValues& previous)
{
    // Starting from the previous values keeps what is not read below: the switch, and the counts
    // of the reminder rules that the file does not select.
    AlertPageValues v = previous;
    v.hour = file.m_strAlertHour;
    v.minute = file.m_strAlertMinute;
    v.notifyAdmin = file.m_strNotifyAdmin == QLatin1String("Yes");
    v.customDays = file.m_strCustomDays;
    if (file.m_strCustomFlag == QLatin1String("Customtrue")) {
        v.dayIndex = kCustomDayIndex;
    } else if (file.m_strCustomFlag == QLatin1String("Customfalse")) {
        // The count is compared as text: a stored "15" selects index 2, while "20" matches nothing
        // and leaves the index as it was.
        for (int i = 0; i < kCustomDayIndex; ++i)
            if (file.m_strCustomDays == DayChoicePreset(i)) v.dayIndex = i;
    }
    v.adminAddresses = file.m_strAdminAddresses;
    v.userText = file.m_strUserText;
    v.templateName = file.m_strTemplateName;
    v.notifyUsers = file.m_strNotifyUsers == QLatin1String("Yes");
    if (file.m_strRuleType == QLatin1String("1")) {
        v.rule = ReminderRule::ThreeTimes;
        v.first = file.m_strFirstDays;
        v.second = file.m_strSecondDays;
        v.last = file.m_strLastDays;
    } else if (file.m_strRuleType == QLatin1String("2")) {
        v.rule = ReminderRule::OnlyWhen;
        v.onlyWhen = file.m_strOnlyWhenDays;
    } else {
        v.rule = ReminderRule::EveryDay;
        // Only the code "0" brings its count along; with an unknown code the every-day rule keeps
        // the previous count.
        if (file.m_strRuleType == QLatin1String("0")) v.everyDay = file.m_strEveryDayDays;
    }
    v.ous = file.m_ouScope.OuText();
    // Emptied when the scope is not a selection, or the names and DNs of the previous values would
    // linger beside the new OU text.
    v.ouNames = file.m_ouScope.m_bSelected ? file.m_ouScope.m_arrOUNames : QStringList();
    v.ouDns = file.m_ouScope.m_bSelected ? file.m_ouScope.m_arrOUDNs : QStringList();
    return v;
}

NotificationFile FileFromValues(const AlertPageValues& v)
{
    NotificationFile f;
    f.m_strAlertHour = v.hour;
    f.m_strAlertMinute = v.minute;
    f.m_strNotifyAdmin = YesNo(v.notifyAdmin);
    f.m_strCustomFlag = v.dayIndex == kCustomDayIndex ? QStringLiteral("Customtrue") : QStringLiteral("Customfalse");
    // The count is written for presets too: index 1 stores "Customfalse" with "7", from which
    // ValuesFromFile finds index 1 again.
    f.m_strCustomDays = v.DayWindow();
    f.m_strAdminAddresses = v.adminAddresses;
    f.m_strUserText = v.userText;
    f.m_strTemplateName = v.templateName;
    f.m_strNotifyUsers = YesNo(v.notifyUsers);
    // The enum's numbers are the codes in the file, so renumbering ReminderRule would change the
    // meaning of stored files.
    f.m_strRuleType = QString::number(static_cast<int>(v.rule));
    // Only the chosen rule's counts are written; the other rules' fields stay as a new
    // NotificationFile has them.
    switch (v.rule) {
        case ReminderRule::EveryDay: f.m_strEveryDayDays = v.everyDay; break;
        case ReminderRule::ThreeTimes:
            f.m_strFirstDays = v.first;
            f.m_strSecondDays = v.second;
            f.m_strLastDays = v.last;
            break;
        case ReminderRule::OnlyWhen: f.m_strOnlyWhenDays = v.onlyWhen; break;
    }
    // The text decides, not the lists: with "All" any names and DNs still held in the values are
    // ignored.
    f.m_ouScope = v.ous == QLatin1String("All") ? OuScope::All() : OuScope::Selected(v.ouNames, v.ouDns);
    return f;
}

AlertEnables ComputeAlertEnables(const AlertPageValues& v)
{
    AlertEnables e;
    const bool on = v.switchOn;
    const bool custom = v.dayIndex == kCustomDayIndex;
    e.selectOus = e.alertTime = e.notifyAdmin = e.notifyUsers = on;
    e.adminFields = on && v.notifyAdmin;
    e.customDaysShown = custom;
    // The custom field needs the switch, the admin box and the custom choice together, while its
    // visibility above follows the choice alone.
    e.customDays = e.adminFields && custom;
    e.rules = on && v.notifyUsers;
    e.everyDay = e.rules && v.rule == ReminderRule::EveryDay;
    e.threeTimes = e.rules && v.rule == ReminderRule::ThreeTimes;
    e.onlyWhen = e.rules && v.rule == ReminderRule::OnlyWhen;
    // The user text follows the users' box alone, also when switched off.
    e.userText = v.notifyUsers;
    return e;
}

namespace {

AlertApplyCheck CheckAlertFields(AlertPageValues& v)
{
    v.adminAddresses = v.adminAddresses.trimmed();
    if (v.notifyAdmin) {
        if (v.adminAddresses.isEmpty()) return {kEnterAdminAddressMessage, AlertField::AdminAddresses};
        // Normalised before the validity test, so the test sees the form that will be stored. The
        // values keep that form even when the test fails.
        v.adminAddresses = ok::NormaliseRecipientList(v.adminAddresses);
        if (!ok::IsValidRecipientList(v.adminAddresses)) return {kEnterValidEmailMessage, AlertField::AdminAddresses};
        v.customDays = v.customDays.trimmed();
        // For indexes 0 to 3 this is a fixed preset, so the two tests below can only stop a custom
        // count.
        const QString window = v.DayWindow();
        if (window.isEmpty()) return {kEnterDaysMessage, AlertField::CustomDays};
        if (TooLarge(window)) return {kDayTooLargeMessage, AlertField::CustomDays};
    } else {
        // Not checked, but still one line: line breaks become separators.
        v.adminAddresses = ok::JoinRecipientLines(v.adminAddresses);
    }
    // With the users' mails off, the rule's counts pass unchecked, yet FileFromValues still writes
    // them.
    if (!v.notifyUsers) return {};
    switch (v.rule) {
        case ReminderRule::EveryDay:
            if (TooLarge(v.everyDay)) return {kDayTooLargeMessage, AlertField::EveryDay};
            if (v.everyDay.isEmpty()) return {kEnterValidDaysMessage, AlertField::EveryDay};
            break;
        case ReminderRule::ThreeTimes: {
            // A size complaint needs all three counts filled in; one empty field leads to the
            // "valid days" message instead, even beside a count that is too large.
            const bool anyEmpty = v.first.isEmpty() || v.second.isEmpty() || v.last.isEmpty();
            if (!anyEmpty && (TooLarge(v.first) || TooLarge(v.second) || TooLarge(v.last)))
                return {kDayTooLargeMessage, AlertField::First};
            const int first = ReadDecimalInt(v.first);
            const int second = ReadDecimalInt(v.second);
            const int last = ReadDecimalInt(v.last);
            // The counts must strictly fall: 14, 7, 3 passes, 14, 7, 7 does not. The focus goes to
            // the first field whichever count is wrong.
            if (anyEmpty || !(first > second && second > last)) return {kEnterValidDaysMessage, AlertField::First};
            break;
        }
        case ReminderRule::OnlyWhen:
            if (TooLarge(v.onlyWhen)) return {kDayTooLargeMessage, AlertField::OnlyWhen};
            if (v.onlyWhen.isEmpty()) return {kEnterValidDaysMessage, AlertField::OnlyWhen};
            break;
    }
    return {};
}

}  // namespace

AlertApplyCheck CheckAlertApply(AlertPageValues& v)
{
    // Stored whatever the switches say, so checked whatever they say, and
    // first: such a value is named as what it is, not as a wrong address.
    const std::pair<AlertField, QString> texts[] = {
        {AlertField::AdminAddresses, UnstorableTextMessage(kAdminAddressesField, v.adminAddresses)},
        {AlertField::UserText, UnstorableTextMessage(kUserTextField, v.userText)},
    };
    for (const auto& [field, message] : texts)
        if (!message.isEmpty()) return {message, field};
    return CheckAlertFields(v);
}

bool IsDefaultTemplate(const QString& name)
{
    return name.compare(QLatin1String("SampleTemplate1"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("SampleTemplate2"), Qt::CaseInsensitive) == 0;
}

NotifierSwitchShown ShowNotifierSwitch(const std::optional<QString>& line)
{
    // No line gives off with Apply offered. "1" gives on and "0" off, both without Apply; any
    // other text, such as "1" with a blank after it, counts as off and offers Apply.
    if (!line) return {false, true};
    if (*line == QLatin1String("1")) return {true, false};
    return {false, *line != QLatin1String("0")};
}

QString FileNotWrittenMessage(const QString& path, bool isLink, const QString& failure, const QString& error)
{
    // A link takes precedence: FAILURE and ERROR are then left out and the path is shown instead.
    if (isLink) return kSettingsFileIsLinkMessage + QLatin1Char('\n') + path;
    return error.isEmpty() ? failure : failure + QLatin1Char('\n') + error;
}

}  // namespace ok::console
