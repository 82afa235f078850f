#pragma once

// What the scheduled-report wizard, its pages and its time dialogs decide,
// as plain functions of plain values: captions, initial states, enable
// rules, the checks in their order with their messages and focus targets.

#include "OstrikKestrana/schedules/ScheduleSheetValues.h"
#include "OstrikKestrana/core/ConsoleServices.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace ok::console {

// The outcome of a page's checks: no message means the page may be left.
struct PageCheck {
    QString message;
    MessageKind kind = MessageKind::Error;
    QString focus;  // object name of the control that gets the focus
    bool Passed() const { return message.isEmpty(); }
};

// --- the wizard -------------------------------------------------------------

// The window captions of the three pages for a preset report kind; none for
// a code outside 0..5 (the captions stay "Schedule Report").
struct WizardPageTitles {
    QString reportType;
    QString entries;
    QString email;
};
std::optional<WizardPageTitles> PresetPageTitles(int code);

// --- the report type page ---------------------------------------------------

enum class ReportTypeMode { Add, Modify, Preset };
ReportTypeMode ReportTypeModeOf(const ScheduleSheetValues& sheet);

// Day choice items, index 0..5.
QStringList DayChoiceItems();
inline constexpr int kCustomDayChoice = 5;

// One report kind's controls; indexed by the kind's code.
struct ReportKindChoice {
    bool checked = false;
    int dayIndex = 1;  // "7 Days"
    QString customDays;
};
struct ReportTypeFields {
    std::array<ReportKindChoice, kReportKindCount> kinds;  // by code
    QString ous = QStringLiteral("All");
    ReportKindChoice& Kind(ReportKind kind) { return kinds[static_cast<std::size_t>(kind)]; }
    const ReportKindChoice& Kind(ReportKind kind) const { return kinds[static_cast<std::size_t>(kind)]; }
};

// The page's header subtitle.
QString ReportTypeSubtitle(const ScheduleSheetValues& sheet);

// What the page shows first, from the sheet in each of the three modes.
ReportTypeFields InitialReportTypeFields(const ScheduleSheetValues& sheet);

// The enable rule of one kind's controls.
struct ReportKindControls {
    bool boxEnabled = true;
    bool listEnabled = false;
    bool customVisible = false;
    bool customEnabled = false;
};
ReportKindControls ReportKindControlsOf(ReportTypeMode mode, const ReportKindChoice& choice);

// The checks on Next, in order; object names "customDays<code>" for focus.
PageCheck CheckReportTypeFields(const ReportTypeFields& fields);
// Stores the page's choices in the sheet (after the checks passed).
void ApplyReportTypeFields(const ReportTypeFields& fields, ScheduleSheetValues& sheet);

// What the OU picker gave back.
struct OuPickerResult {
    QStringList selectedNames;
    QStringList selectedDNs;
    QStringList unselectedNames;
};
// The OU text after the picker ended with OK; the sheet's lists take the
// ticked rows when there is at least one.
QString ApplyOuPickerResult(const QString& currentText, const OuPickerResult& result, ScheduleSheetValues& sheet);

// True when a custom count (digits only) is larger than 99999, however long.
bool CustomDaysTooLarge(const QString& digits);

// --- the entries page -------------------------------------------------------

// The checks on Next, in order. NAME and DESCRIPTION come back trimmed, the
// empty description as "-".
PageCheck CheckEntriesPage(QString* name, QString* description, int rowCount, bool csv, bool pdf, bool html);

// --- the e-mail page --------------------------------------------------------

// The checks on Finish, in order. RECIPIENTS is the text as typed (line
// breaks separate addresses); on success *STORED holds the stored form.
// EXISTING_FILES: the names of the files in the domain's schedule folder.
PageCheck CheckScheduleMail(const QString& recipients, const QString& scheduleName, bool modify,
                            const QStringList& existingFiles, QString* stored);
// The subject as stored: every line break a blank.
QString SubjectLine(const QString& typed);

// --- the time dialogs -------------------------------------------------------

// Which kinds of month a month text names (its "contains" reading).
struct MonthKinds {
    bool has31 = false;
    bool has30 = false;
    bool hasFebruary = false;
};
MonthKinds MonthKindsOf(const QString& months);
MonthKinds MonthKindsOf(const std::array<bool, 12>& ticked);

// The monthly dialog's warning for its ticked days and months; empty when none.
QString MonthlyDayWarning(const std::array<bool, 31>& days, const QString& months, const MonthKinds& kinds);

// The start date a dialog shows for a stored date; TODAY when it does not parse.
QDate PresetStartDate(const QString& stored, const QDate& today);

// --- the scheduled-reports page ---------------------------------------------

// The item selected after the item at REMOVED was taken out of the combo.
int SelectionAfterRemove(int removed);

}  // namespace ok::console
