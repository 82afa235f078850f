// "Schedule Report" on a report page: the account prompt, the custom count,
// the wizard preset with the page's kind, day choice and OUs, and the
// schedule file it writes as the scheduler reads it.

#include "../schedules/ScheduleTestKit.h"

#include "OstrikKestrana/reports/ReportPageClasses.h"
#include "common/settingsfiles/ScheduleSettingFile.h"
#include "support/gui/FindChild.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace ok::test {
namespace {

using ok::console::CReportPage;
using ok::console::CScheduledReportSheet;

// The tests press "Schedule Report" by calling OnScheduleReport. The page's dialogs go to the
// console's runner, which plays the answers queued beforehand, and its messages go to the sink. An
// answer must therefore be queued before the call that opens its dialog; it runs while that call
// is still in progress, and this is where the wizard is inspected or filled in.
class ReportScheduleTest : public ::testing::Test {
protected:
    // The page gets the console's services, so its dialogs and messages land where the tests look.
    // The tests hold it in a local variable, which ends before the fixture's console does.
    std::unique_ptr<CReportPage> Page(ok::ReportKind kind)
    {
        auto page = ok::console::MakeReportPage(kind, console.t.Services());
        page->resize(900, 600);
        return page;
    }
    // Changes the controls only and generates nothing. The index is that of the combo box: 4 is
    // "All Days", 5 is "Custom". The text is set in either case, so a count can be left over
    // beside another choice. Only for pages that have these two controls.
    void ChooseDays(CReportPage& page, int index, const QString& custom)
    {
        FindChildOrFail<QComboBox>(&page, "cmbDays")->setCurrentIndex(index);
        FindChildOrFail<QLineEdit>(&page, "editCustomDays")->setText(custom);
    }
    ScheduleConsole console;
};

TEST_F(ReportScheduleTest, WithoutAnAccountItAsksForOneAndACancelOpensNoWizard)
{
    auto page = Page(ok::ReportKind::NeverExpires);
    // Meant for the account editor. Its name is the only one in the list of dialogs run, which
    // shows that the wizard was not reached.
    console.t.runner.Answer(QDialog::Rejected);
    page->OnScheduleReport();
    EXPECT_EQ(console.t.sink.Texts(), QStringList{"Email settings are not configured. Please configure."});
    EXPECT_EQ(console.t.runner.Ran(), QStringList{"emailSettingsDialog"});
}

TEST_F(ReportScheduleTest, TheWizardIsPresetWithTheLiveDayChoiceAndTheOUs)
{
    // With an account in place the page skips the prompt, so the next dialog to run is the wizard.
    console.WriteEmailAccount();
    auto page = Page(ok::ReportKind::Expired);
    // "Custom" with an empty count is refused before any dialog runs: the message appears and the
    // runner's list stays empty.
    ChooseDays(*page, 5, "");
    page->OnScheduleReport();
    EXPECT_EQ(console.t.sink.Texts(), QStringList{"Plese enter the no. of days."});
    EXPECT_TRUE(console.t.runner.Ran().isEmpty());

    // The OU choice is put into the members and then shown by UpdateDataToControls. The days are
    // chosen after that, so the count the wizard has to pick up is the one the controls show last.
    page->m_strOUs = "Sales";
    page->m_arrOUNames = QStringList{"Sales"};
    page->m_arrOUDNs = QStringList{"OU=Sales,DC=oktest,DC=lan"};
    page->UpdateDataToControls();
    ChooseDays(*page, 5, "45");  // shown now, never generated
    console.t.runner.Answer([](QDialog& dialog) {
        // The cast to a reference throws if another dialog turns up, so the checks cannot run on
        // the wrong one.
        auto& sheet = dynamic_cast<CScheduledReportSheet&>(dialog);
        EXPECT_EQ(sheet.m_nReportType, 3);
        EXPECT_TRUE(sheet.m_bPreset);
        // The combo box index, not a number of days; the typed count travels beside it as text.
        EXPECT_EQ(sheet.m_nPresetDays, 5);
        EXPECT_EQ(sheet.m_strPresetCustomDays, "45");
        EXPECT_EQ(sheet.m_strOUs, "Sales");
        EXPECT_EQ(sheet.m_arrOUDNs, QStringList{"OU=Sales,DC=oktest,DC=lan"});
        return int(QDialog::Rejected);
    });
    // The refusal from the first attempt is still in the sink and would spoil the check for
    // silence.
    console.t.sink.Clear();
    page->OnScheduleReport();
    EXPECT_TRUE(console.t.sink.Shown().isEmpty());  // cancelled: nothing said

    // "All Days" is index 4; a page without a day choice hands none over.
    ChooseDays(*page, 4, "45");
    console.t.runner.Answer([](QDialog& dialog) {
        EXPECT_EQ(dynamic_cast<CScheduledReportSheet&>(dialog).m_nPresetDays, 4);
        return int(QDialog::Rejected);
    });
    page->OnScheduleReport();
    // A new page on which no OU was chosen: the wizard gets the word "All" and an empty list of
    // DNs.
    auto never = Page(ok::ReportKind::NeverExpires);
    console.t.runner.Answer([](QDialog& dialog) {
        auto& sheet = dynamic_cast<CScheduledReportSheet&>(dialog);
        EXPECT_EQ(sheet.m_nReportType, 2);
        EXPECT_EQ(sheet.m_nPresetDays, 0);
        EXPECT_EQ(sheet.m_strOUs, "All");
        EXPECT_TRUE(sheet.m_arrOUDNs.isEmpty());
        return int(QDialog::Rejected);
    });
    never->OnScheduleReport();
    // The checks inside an answer run only if its dialog opens. Asking the runner for its tally at
    // the end keeps a wizard that did not appear from going unnoticed.
    EXPECT_EQ(console.t.runner.Unanswered(), 0);
}

// The whole way from the page to the file: the preset goes through the wizard untouched, and the
// file is read back with the reader for schedule files instead of being compared as raw text.
TEST_F(ReportScheduleTest, AFinishedWizardWritesAScheduleTheSchedulerReads)
{
    console.WriteEmailAccount();
    auto page = Page(ok::ReportKind::SoonToExpire);
    ChooseDays(*page, 5, "45");
    // Captured by the answer because a second dialog opens inside the first: the wizard's answer
    // queues the one for the daily dialog while the wizard is running.
    ScriptedDialogRunner& runner = console.t.runner;
    runner.Answer([&runner](QDialog& dialog) {
        auto& sheet = dynamic_cast<CScheduledReportSheet&>(dialog);
        StartWizard(sheet);
        // The report page of the wizard is passed as it stands. That it may be left shows the
        // preset alone has chosen a report.
        EXPECT_TRUE(NextPage(sheet));
        // Before the click, since the click opens the daily dialog at once.
        AnswerDaily(runner, 6, 30, QDate(2026, 12, 1));
        Click(sheet.m_pageEntries, "daily");
        FillEntriesPage(sheet, "From the page", "", {"CSV", "PDF"});
        EXPECT_TRUE(NextPage(sheet));
        FillEmailPage(sheet, "Soon", "admin@oktest.lan");
        EXPECT_TRUE(Finish(sheet));
        return sheet.result();
    });
    page->OnScheduleReport();
    EXPECT_EQ(console.t.sink.Texts(), QStringList{"Schedule created successfully."});

    const std::optional<ok::ScheduleSettingFile> schedule =
        ok::ReadScheduleSettingFile(ok::ScheduleFilePath(console.DomainFolder(), "From the page"));
    ASSERT_TRUE(schedule.has_value());
    EXPECT_EQ(schedule->ReportTitles(), "Soon To Expire Users Report");
    // Item and typed count are stored as one string, so the reader of the file can tell "Custom
    // 45" from a fixed choice.
    EXPECT_EQ(schedule->Report(ok::ReportKind::SoonToExpire).m_strDays, "Custom 45");
    EXPECT_EQ(schedule->Formats(), "CSV,PDF");
    EXPECT_EQ(schedule->m_arrEntries.size(), 1);
}

}  // namespace
}  // namespace ok::test
