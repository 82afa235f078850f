#pragma once

// The six report pages differ only in what this table holds: texts, the day
// choice, control ids, the container page index and the report kind (whose
// title, columns and file layout come from the shared report-kind table).

#include "OstrikKestrana/schedules/ScheduleWizardRules.h"
#include "common/reportdocs/ReportKinds.h"

#include <QList>
#include <QString>

namespace ok::console {

struct ReportPageDescription {
    ReportKind kind;
    const char* className;  // the page's class, also its object name
    int pageIndex;          // index in the domain's page container
    QString description;    // the one line under the picture
    bool hasDays;           // the page offers a day choice
    QString daysLabel;      // "Number of days :" (with the page's own blanks)
    QString countLabel;     // " No. of users found :" (with the page's own case)
    int generateId;
    int scheduleId;
    int gridId;
    // Shown when the custom day count is above 99999.
    QString limitMessage;
    // The mail cell of a user without a mail address.
    QString missingMailText;
    // Controls above the count line sit this many dialog units further right
    // and lower; the count line moves by countLineShift units.
    int templateShiftX;
    int templateShiftY;
    int countLineShift;

    // The report title: the page's report name, the preset mail subject and
    // the stem of a mailed file's name.
    QString Title() const;
    const QList<ReportColumn>& Columns() const;
    // The code the scheduled-report wizard takes for this kind.
    int KindCode() const { return static_cast<int>(kind); }
};

const ReportPageDescription& ReportPageDescriptionOf(ReportKind kind);
// The six pages in container order (pages 1, 2, 3, 4, 5 and 10).
const QList<ReportKind>& ReportPagesInContainerOrder();

// The items of the day choice (DayChoiceItems) are the wizard's own, and
// "Custom" is index 5 in both.
inline constexpr int kCustomDaysIndex = kCustomDayChoice;
inline constexpr int kDefaultDaysIndex = 1;  // "7 Days"

}  // namespace ok::console
