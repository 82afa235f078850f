/*
 * Turns a schedule sheet into what the wizard's pages and time dialogs show, checks what was typed
 * and writes accepted choices back, without touching a widget. On the report type page the data
 * goes from the sheet through InitialReportTypeFields to the page, then through
 * CheckReportTypeFields and ApplyReportTypeFields back to the sheet; the last step checks nothing,
 * so the order matters. A check stops at its first failure and returns the message with, where one
 * control is concerned, its object name. No state is kept between calls: results travel in return
 * values, the sheet reference and the pointer arguments.
 */
#include "OstrikKestrana/schedules/ScheduleWizardRules.h"

#include "OstrikKestrana/core/ConsoleTexts.h"
#include "common/settingsfiles/EmailAddressRule.h"
#include "common/settingsfiles/ScheduleEntry.h"
#include "common/settingsfiles/SettingsNames.h"

namespace ok::console {

namespace {

// The OU text for a choice that leaves nothing out. It equals the default of
// ReportTypeFields::ous, which is why the initial fields can skip copying it.
const QString kAll = QStringLiteral("All");

// Casts without a range check, so it is for loop indexes below kReportKindCount; codes from a
// sheet or caller go through ReportKindFromCode, which can answer none.
ReportKind KindOfCode(std::size_t code) { return static_cast<ReportKind>(code); }

}  // namespace

std::optional<WizardPageTitles> PresetPageTitles(int code)
{
    const auto kind = ReportKindFromCode(code);
    if (!kind) return std::nullopt;
    const QString prefix = kScheduleReportText + QStringLiteral(" - ");
    // The report's title in the schedule files, but for the never-expires
    // report, which the wizard calls "...Never Expired...".
    const QString report = *kind == ReportKind::NeverExpires ? QStringLiteral("Password Never Expired Users Report")
                                                             : ReportKindInfoOf(*kind).title;
    if (*kind == ReportKind::ChangeAtNextLogon) {
        // Its second and third pages have a blank more after the dash.
        return WizardPageTitles{prefix + report, prefix + QChar(u' ') + report, prefix + QChar(u' ') + report};
    }
    return WizardPageTitles{prefix + report, prefix + report, prefix + report};
}

// Preset wins over Modify when both flags are set. A preset sheet whose report type is still -1
// fails both tests and ends as Add, even with m_bModify set.
ReportTypeMode ReportTypeModeOf(const ScheduleSheetValues& sheet)
{
    if (sheet.m_bPreset && sheet.m_nReportType != -1) return ReportTypeMode::Preset;
    if (sheet.m_bModify && !sheet.m_bPreset) return ReportTypeMode::Modify;
    return ReportTypeMode::Add;
}

// The order fixes the indexes: the custom item has to land on 5 (kCustomDayChoice), so four fixed
// texts must come before the all-days item.
QStringList DayChoiceItems() { return FixedDayChoiceTexts() << kAllDaysChoice << kCustomDaysChoice; }

QString ReportTypeSubtitle(const ScheduleSheetValues& sheet)
{
    if (!sheet.m_bPreset) return QStringLiteral("Select the report type.");
    // Indexed by report code, so the rows must stay in the order of the codes.
    static const char* const kSubtitles[kReportKindCount] = {
        "Report for Recent Logon Failures is selected. Click Next to proceed.",
        "Report for Password Change Users is selected. Click Next to proceed.",
        "Report for Password Never Expire Users is selected. Click Next to proceed.",
        "Report for Password Expired Users is selected. Click Next to proceed.",
        "Report for Soon to Expire Users is selected. Click Next to proceed.",
        "Report for Users Change Password at Next Logon is selected. Click Next to proceed.",
    };
    // A preset sheet with the unset type -1 gets this far, and the test gives it an empty subtitle
    // instead of a read before the table.
    if (sheet.m_nReportType < 0 || sheet.m_nReportType >= kReportKindCount) return QString();
    return QString::fromLatin1(kSubtitles[sheet.m_nReportType]);
}

ReportTypeFields InitialReportTypeFields(const ScheduleSheetValues& sheet)
{
    ReportTypeFields fields;
    switch (ReportTypeModeOf(sheet)) {
        case ReportTypeMode::Modify:
            for (std::size_t code = 0; code < fields.kinds.size(); ++code) {
                const ReportKind kind = KindOfCode(code);
                ReportKindChoice& choice = fields.kinds[code];
                choice.checked = sheet.IsChosen(kind);
                const QString* days = sheet.DayText(kind);
                // An unticked kind keeps the default choice, index 1, whatever day text the sheet
                // still holds for it.
                if (days == nullptr || !choice.checked) continue;
                QString custom;
                const int index = DayChoiceIndex(*days, &custom);
                if (index == kCustomDayChoice) choice.customDays = custom;
                // A stored text that names no choice leaves the list on its first item.
                choice.dayIndex = index < 0 ? 0 : index;
            }
            if (sheet.m_strOUs != kAll) fields.ous = sheet.m_strOUs;
            break;
        // A new schedule starts from the defaults of ReportTypeFields: nothing ticked, each list
        // on index 1, the OUs as "All".
        case ReportTypeMode::Add: break;
        case ReportTypeMode::Preset: {
            const auto kind = ReportKindFromCode(sheet.m_nReportType);
            ReportKindChoice& choice = fields.Kind(*kind);
            choice.checked = true;
            if (ReportKindInfoOf(*kind).hasDayLine) {
                // The index is taken only within 0..5, so 7 or -1 shows the first item. 5 is the
                // custom item and brings its typed count along.
                choice.dayIndex =
                    sheet.m_nPresetDays >= 0 && sheet.m_nPresetDays <= kCustomDayChoice ? sheet.m_nPresetDays : 0;
                if (choice.dayIndex == kCustomDayChoice) choice.customDays = sheet.m_strPresetCustomDays;
            }
            // An empty OU text is no choice either, so the page keeps showing "All".
            if (sheet.m_strOUs != kAll && !sheet.m_strOUs.isEmpty()) fields.ous = sheet.m_strOUs;
            break;
        }
    }
    return fields;
}

ReportKindControls ReportKindControlsOf(ReportTypeMode mode, const ReportKindChoice& choice)
{
    ReportKindControls controls;
    // In preset mode the boxes are locked, so the user cannot untick the preset kind or add
    // another.
    controls.boxEnabled = mode != ReportTypeMode::Preset;
    controls.listEnabled = choice.checked;
    // Visibility follows the day choice alone: unticking a kind disables its custom field but does
    // not hide it.
    controls.customVisible = choice.dayIndex == kCustomDayChoice;
    controls.customEnabled = choice.checked && controls.customVisible;
    return controls;
}

// Decides by length, so a count too long for an int is still caught. Leading zeros are dropped
// first, then more than five digits is too large: "0000123" leaves "123" and passes, "100000"
// keeps six digits and fails, "000" leaves nothing and passes.
bool CustomDaysTooLarge(const QString& digits)
{
    qsizetype first = 0;
    while (first < digits.size() && digits.at(first) == QChar(u'0')) ++first;
    const QString significant = digits.mid(first);
    return significant.size() > 5 || (significant.size() == 5 && significant.toInt() > 99999);
}

PageCheck CheckReportTypeFields(const ReportTypeFields& fields)
{
    // Only these four kinds have a custom count to check. The first bad one in this order decides
    // the message and the focus.
    for (ReportKind kind : {ReportKind::RecentLogonFailures, ReportKind::PasswordChanged, ReportKind::Expired,
                            ReportKind::SoonToExpire}) {
        const ReportKindChoice& choice = fields.Kind(kind);
        if (!choice.checked || choice.dayIndex != kCustomDayChoice) continue;
        // The kind's code completes the object name, so code 3 gives "customDays3"; the page's
        // fields must be named the same way.
        const QString focus = QStringLiteral("customDays%1").arg(static_cast<int>(kind));
        if (choice.customDays.isEmpty()) return {kEnterDaysMessage, MessageKind::Error, focus};
        if (CustomDaysTooLarge(choice.customDays)) return {kDayTooLargeMessage, MessageKind::Error, focus};
    }
    // With nothing ticked the loop above skips each kind, so this message never competes with one
    // about a day count.
    bool any = false;
    for (const ReportKindChoice& choice : fields.kinds) any = any || choice.checked;
    if (!any) return {QStringLiteral("Please select report you want to schedule."), MessageKind::Error, {}};
    return {};
}

void ApplyReportTypeFields(const ReportTypeFields& fields, ScheduleSheetValues& sheet)
{
    for (std::size_t code = 0; code < fields.kinds.size(); ++code) {
        const ReportKind kind = KindOfCode(code);
        const ReportKindChoice& choice = fields.kinds[code];
        sheet.Chosen(kind) = choice.checked;
        // An unticked kind keeps the day text it had in the sheet, and a kind without a day text
        // (null) is skipped.
        if (QString* days = sheet.DayText(kind); days != nullptr && choice.checked)
            *days = DayTextFromChoice(choice.dayIndex, choice.customDays);
    }
    // Only the text is stored here. The matching name and DN lists go into the sheet earlier, in
    // ApplyOuPickerResult, when the picker closes.
    sheet.m_strOUs = fields.ous;
}

QString ApplyOuPickerResult(const QString& currentText, const OuPickerResult& result, ScheduleSheetValues& sheet)
{
    if (result.selectedNames.isEmpty()) return currentText;
    sheet.m_arrOUNames = result.selectedNames;
    sheet.m_arrOUDNs = result.selectedDNs;
    // With no row left unticked the text is "All", although the sheet's lists have just received
    // the full names and DNs. With Sales and IT ticked and HR not, it is "Sales;IT". The text
    // itself is only returned; it reaches the sheet through ReportTypeFields::ous.
    if (result.unselectedNames.isEmpty()) return kAll;
    return result.selectedNames.join(QChar(u';'));
}

// Both texts are trimmed in the caller's strings before the first check, so they stay trimmed when
// the page is refused, and a name of blanks alone counts as empty.
PageCheck CheckEntriesPage(QString* name, QString* description, int rowCount, bool csv, bool pdf, bool html)
{
    *name = name->trimmed();
    *description = description->trimmed();
    const QString nameField = QStringLiteral("scheduleName");
    // Both go into the file the scheduler reads: nothing it refuses.
    if (QString message = UnstorableTextMessage(QStringLiteral("Schedule name"), *name); !message.isEmpty())
        return {message, MessageKind::Error, nameField};
    if (QString message = UnstorableTextMessage(QStringLiteral("Description"), *description); !message.isEmpty())
        return {message, MessageKind::Error, QStringLiteral("description")};
    if (ScheduleNameHasForbiddenCharacter(*name))
        return {kScheduleNameCharactersMessage, MessageKind::Plain, nameField};
    if (ScheduleNameIsUnsafe(*name)) return {kScheduleNameUnsafeMessage, MessageKind::Error, nameField};
    if (name->isEmpty()) return {kScheduleNameEmptyMessage, MessageKind::Error, nameField};
    // Refused here, before anything is written, rather than when the file
    // cannot be created.
    if (NameTooLongForFileName(*name)) return {kScheduleNameTooLongForFileMessage, MessageKind::Error, nameField};
    // Filled in before the row and format checks, so a page refused by one of those already
    // carries the "-"; a second pass finds it non-empty and leaves it.
    if (description->isEmpty()) *description = QStringLiteral("-");
    if (rowCount == 0)
        return {QStringLiteral("Please add at least one schedule."), MessageKind::Error, QStringLiteral("daily")};
    if (!csv && !pdf && !html)
        return {QStringLiteral("Please select at least one report format."), MessageKind::Error,
                QStringLiteral("formatCSV")};
    return {};
}

QString SubjectLine(const QString& typed)
{
    QString subject = typed;
    // The pair goes first so that CR LF becomes one blank: "A\r\nB" gives "A B". Replacing the
    // single characters first would give two.
    subject.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    subject.replace(QChar(u'\r'), QChar(u' '));
    subject.replace(QChar(u'\n'), QChar(u' '));
    return subject;
}

PageCheck CheckScheduleMail(const QString& recipients, const QString& scheduleName, bool modify,
                            const QStringList& existingFiles, QString* stored)
{
    // The checks below all work on this joined text, not on the lines as typed, and the stored
    // form is made from it as well.
    const QString typed = JoinRecipientLines(recipients.trimmed()).trimmed();
    const QString recipientField = QStringLiteral("recipients");
    if (QString message = UnstorableTextMessage(QStringLiteral("Recipient mail address"), typed); !message.isEmpty())
        return {message, MessageKind::Error, recipientField};
    if (typed.isEmpty())
        return {QStringLiteral("Please enter receiver\u2019s email address."), MessageKind::Error, recipientField};
    if (!IsValidRecipientList(typed)) return {kEnterValidEmailMessage, MessageKind::Error, recipientField};
    // A schedule being modified may find its own name among the files, so only a new one is
    // compared. Case is ignored: "weekly" clashes with "Weekly".
    if (!modify) {
        for (const QString& file : existingFiles)
            if (file.compare(scheduleName, Qt::CaseInsensitive) == 0)
                return {kScheduleNameExistsMessage, MessageKind::Error, {}};
    }
    // The name was typed on the entries page, so this failure and the clash above name no control
    // to focus. No failure writes *stored.
    if (ScheduleNameIsTooLong(scheduleName)) return {kScheduleNameTooLongMessage, MessageKind::Error, {}};
    *stored = NormaliseRecipientList(typed);
    return {};
}

// Looks for the names as case-sensitive substrings, with June spelled in four letters and the
// others in three. A text holding "Jan" and "June" sets has31 and has30.
MonthKinds MonthKindsOf(const QString& months)
{
    MonthKinds kinds;
    for (const char* name : {"Jan", "Mar", "May", "Jul", "Aug", "Oct", "Dec"})
        kinds.has31 = kinds.has31 || months.contains(QLatin1String(name));
    for (const char* name : {"Apr", "June", "Sep", "Nov"})
        kinds.has30 = kinds.has30 || months.contains(QLatin1String(name));
    kinds.hasFebruary = months.contains(QLatin1String("Feb"));
    return kinds;
}

// The array starts at January with index 0, hence month - 1 and February at index 1.
MonthKinds MonthKindsOf(const std::array<bool, 12>& ticked)
{
    MonthKinds kinds;
    for (int month : {1, 3, 5, 7, 8, 10, 12}) kinds.has31 = kinds.has31 || ticked[month - 1];
    for (int month : {4, 6, 9, 11}) kinds.has30 = kinds.has30 || ticked[month - 1];
    kinds.hasFebruary = ticked[1];
    return kinds;
}

QString MonthlyDayWarning(const std::array<bool, 31>& days, const QString& months, const MonthKinds& kinds)
{
    // "every" contains none of the month names, so MonthKindsOf finds nothing in it; without this
    // return a ticked 31 would bring a warning.
    if (months == QLatin1String("every")) return QString();
    // Index 30 is the 31st. One month that has the day is enough to stay silent: January with
    // April gives no warning, April alone does.
    if (days[30] && !kinds.has31)
        return QStringLiteral("The day of month to run is set to 31.This day is not valid for the months.");
    // The 30th is warned about only when February is the sole kind of month chosen, as a month of
    // 30 or 31 days has that day.
    if (days[29] && !kinds.has30 && kinds.hasFebruary && !kinds.has31)
        return QStringLiteral("The day of month to run is set to 30.This day is not valid for the months.");
    return QString();
}

// A date that parses but lies before 1900 is replaced too: the last day of 1899 gives TODAY, the
// first of 1900 is kept.
QDate PresetStartDate(const QString& stored, const QDate& today)
{
    const QDate date = ParseStartDate(stored);
    return date.isValid() && date.year() >= 1900 ? date : today;
}

// Steps to the item before the removed one, so 3 gives 2. Removing the first gives 0, the item
// that moved up; the number of items left is not known here, so an emptied combo gets 0 as well.
int SelectionAfterRemove(int removed) { return removed <= 0 ? 0 : removed - 1; }

}  // namespace ok::console
