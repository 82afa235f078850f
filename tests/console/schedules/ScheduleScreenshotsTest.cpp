// Writes PNG screenshots of the scheduled-reports page, each wizard page and
// each time dialog into <build>/screenshots/ for people to look at; asserts
// nothing about pixels.
#include "OstrikKestrana/schedules/CDomainSchedule.h"
#include "OstrikKestrana/schedules/ScheduleTimeDialogs.h"
#include "ScheduleTestKit.h"
#include "support/gui/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace ok::console {
namespace {

using namespace ok::test;

// Renders the schedules page, the wizard and the time dialogs as pictures from fixed sample data.
// The fixture builds its console first, then SetUp settles the fonts before a widget is drawn for
// a picture. The single test stores two schedules for the page to list, drives one preset wizard
// page by page with dialog answers queued ahead of the clicks, and last fills the dialogs directly
// through their members.
class ScheduleScreenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseConsoleFonts();
        // The wizard pages' subtitle face, which the program leaves to the machine.
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"));
    }
    ScheduleConsole console;
};

TEST_F(ScheduleScreenshots, PageWizardAndDialogs)
{
    ScheduleSettingFile weekly;
    weekly.m_strScheduleName = "Weekly expiry";
    weekly.m_strDescription = "Expired and soon to expire users, every Monday and Friday";
    weekly.Choose(ReportKind::Expired, "30");
    weekly.Choose(ReportKind::SoonToExpire, "Custom 45");
    weekly.m_bCSV = weekly.m_bPDF = weekly.m_bHTML = true;
    weekly.m_strSubject = "Weekly expiry";
    weekly.m_strRecipients = "helpdesk@oktest.lan;security@oktest.lan";
    // An entry reads type;days;time;start date;months, with "-" where a part does not apply. The
    // date is day first: 1/4/2014 is 1 April 2014, the same date the wizard below gets from
    // QDate(2014, 4, 1).
    weekly.m_arrEntries = {"Weekly;Mon,Fri;07:00;1/4/2014;-", "Monthly;1,15;18:00;1/4/2014;every"};
    weekly.m_ouScope = OuScope::Selected({"Sales", "HR"}, {"OU=Sales,DC=oktest,DC=lan", "OU=HR,DC=oktest,DC=lan"});
    console.WriteSchedule(weekly);
    // A copy, so the report kinds, formats, subject and recipients stay those of the weekly
    // schedule; the lines below change the rest.
    ScheduleSettingFile nightly = weekly;
    nightly.m_strScheduleName = "Nightly";
    nightly.m_strDescription = "-";
    nightly.m_arrEntries = {"Daily;-;09:30;5/3/2014;-"};
    nightly.m_ouScope = OuScope::All();
    console.WriteSchedule(nightly);

    CDomainSchedule page(console.t.Services());
    page.resize(760, 560);
    // Takes the tab label, not the bare domain name, and comes after both files are written so
    // that there are rows to show.
    page.LoadDomainSchedules(console.tabs.labels.first());
    Screenshot(page, "schedules-page");

    CScheduledReportSheet sheet(console.t.Services());
    // Day index 5 is the list's custom choice, so the 45 shows in the text field beside it. Both
    // are set before StartWizard because the page reads its presets when it initialises.
    sheet.m_nPresetDays = 5;
    sheet.m_strPresetCustomDays = "45";
    sheet.PresetReportType(4);
    StartWizard(sheet);
    Screenshot(sheet, "schedules-wizard-report-type");
    NextPage(sheet);
    // The answer has to be queued before the click: the click opens the dialog, and the runner
    // replies to it from the queue.
    AnswerDaily(console.t.runner, 9, 30, QDate(2014, 3, 5));
    Click(sheet.m_pageEntries, "daily");
    AnswerWeekly(console.t.runner, 7, 0, QDate(2014, 4, 1), {"Mon", "Fri"});
    Click(sheet.m_pageEntries, "weekly");
    // A month list that is not empty makes this answer go through the Select Months dialog as
    // well.
    AnswerMonthly(console.t.runner, 18, 0, QDate(2014, 4, 1), {31}, {"Jan", "Mar"});
    Click(sheet.m_pageEntries, "monthly");
    FillEntriesPage(sheet, "Soon to expire", "Every morning", {"CSV", "HTML"});
    Screenshot(sheet, "schedules-wizard-entries");
    NextPage(sheet);
    FillEmailPage(sheet, "Soon to expire users", "helpdesk@oktest.lan,\nsecurity@oktest.lan");
    Screenshot(sheet, "schedules-wizard-email");

    CScheduleDaily daily(console.t.Services());
    // Called directly, so the dialog is filled and can be pictured without running modally or
    // needing a queued answer.
    daily.InitDialog();
    Screenshot(daily, "schedules-dialog-daily");
    CScheduleWeekly weeklyDialog(console.t.Services());
    // The modify flag and the stored values go in before InitDialog, which sets up the controls.
    weeklyDialog.m_bModify = true;
    weeklyDialog.m_strHour = "07";
    weeklyDialog.m_strMinute = "00";
    weeklyDialog.m_strStartDate = "1/4/2014";
    weeklyDialog.m_strDays = "Mon,Fri";
    weeklyDialog.InitDialog();
    Screenshot(weeklyDialog, "schedules-dialog-weekly");
    CScheduleMonthly monthly(console.t.Services());
    monthly.m_bModify = true;
    monthly.m_strHour = "18";
    monthly.m_strMinute = "00";
    monthly.m_strStartDate = "1/4/2014";
    monthly.m_strDays = "1,15,31";
    monthly.m_strMonths = "Jan,Mar";
    monthly.InitDialog();
    Screenshot(monthly, "schedules-dialog-monthly");
    CSelectMonths months(console.t.Services());
    months.m_bPreset = true;
    months.m_strMonths = "Jan,Mar,June";
    months.InitDialog();
    Screenshot(months, "schedules-dialog-months");
}

}  // namespace
}  // namespace ok::console
