// The scheduled-report wizard offscreen: captions and preset, Esc and
// Cancel, values across Back and Next, the entries page's rows, and the file
// it writes, byte for byte.
#include "OstrikKestrana/schedules/CScheduleAdd_Modify.h"
#include "OstrikKestrana/schedules/CSchedule_ReportType.h"
#include "OstrikKestrana/schedules/CScheduledEmailSettings.h"
#include "ScheduleTestKit.h"
#include "support/gui/AccessibleWalk.h"
#include "support/gui/FindChild.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace ok::console {
namespace {

using namespace ok::test;

// Runs the wizard through its real widgets and checks captions, refusals, list rows and the bytes
// of the stored file. A fresh console per test provides the schedule folder, the runner that
// answers dialogs and the sink that records messages. Tests start the wizard, fill a page, move on
// with NextPage and end with Finish, so a value can be followed from control to sheet member to
// file. Expected file contents are joined here with line feeds and no final one.
QString Lines(const QStringList& lines) { return lines.join(QChar(u'\n')); }

// Reads one column from top to bottom: column 0 holds the entry's type, column 1 its sentence.
QStringList Rows(const QTreeWidget* list, int column)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) rows << list->topLevelItem(i)->text(column);
    return rows;
}

class Wizard : public ::testing::Test {
protected:
    ScheduleConsole console;
    // A short name for the console's services, bound after console because members are initialised
    // in order of declaration.
    ConsoleTestServices& t = console.t;
};

TEST_F(Wizard, AddWritesTheFileByteForByteAndKeepsValuesAcrossBackAndNext)
{
    CScheduledReportSheet sheet(t.Services());
    StartWizard(sheet);
    EXPECT_EQ(sheet.windowTitle(), "Schedule Report");
    auto* page1 = sheet.m_pageReportType;
    EXPECT_EQ(FindChildOrFail<QLabel>(page1, "headerTitle")->text(), "Schedule Report");
    EXPECT_EQ(FindChildOrFail<QLabel>(page1, "headerSubTitle")->text(), "Select the report type.");
    EXPECT_EQ(FindChildOrFail<QLineEdit>(page1, "selectedOUs")->text(), "All");

    // Index 1 of the day list is "7 Days", which is stored as a plain 7 on the line after the
    // kind's name.
    ChooseKind(sheet, ReportKind::RecentLogonFailures, 1);
    ChooseKind(sheet, ReportKind::SoonToExpire, 5, "45");
    ASSERT_TRUE(NextPage(sheet));

    auto* page2 = sheet.m_pageEntries;
    AnswerDaily(t.runner, 9, 30, QDate(2014, 3, 5));
    Click(page2, "daily");
    // No months are given, so Select Months stays closed and the entry is stored with "every" in
    // its month field.
    AnswerMonthly(t.runner, 18, 0, QDate(2014, 4, 1), {1, 15});
    Click(page2, "monthly");
    auto* list = FindChildOrFail<QTreeWidget>(page2, "entries");
    // Rows added by the user are appended, in the order they were made.
    EXPECT_EQ(Rows(list, 0), (QStringList{"Daily", "Monthly"}));
    EXPECT_EQ(Rows(list, 1), (QStringList{"At 09:30 Hrs every day ,starting 5/3/2014",
                                          "At 18:00 Hrs on day 1,15 of every month, starting 1/4/2014"}));
    // The spaces round the name and the empty description are deliberate: the file must hold
    // "Nightly" and "-".
    FillEntriesPage(sheet, "  Nightly ", "", {"CSV", "HTML"});
    ASSERT_TRUE(NextPage(sheet));

    // Back to the first page and forward again: nothing is lost or re-initialised.
    sheet.back();
    sheet.back();
    EXPECT_TRUE(FindChildOrFail<QCheckBox>(page1, "kind4")->isChecked());
    EXPECT_EQ(FindChildOrFail<QLineEdit>(page1, "customDays4")->text(), "45");
    ASSERT_TRUE(NextPage(sheet));
    // Entering the entries page again must not load its list a second time, which would empty or
    // double the two rows.
    EXPECT_EQ(list->topLevelItemCount(), 2);
    ASSERT_TRUE(NextPage(sheet));

    FillEmailPage(sheet, "Password report", "a@x.com, b@x.com");
    // On a refusal the recorded messages are printed, which tells which check stopped the wizard.
    ASSERT_TRUE(Finish(sheet)) << t.sink.Texts().join("|").toStdString();
    EXPECT_TRUE(t.sink.Shown().isEmpty());

    // Line positions are not fixed. A ticked kind with a day window takes two lines and an
    // unticked one a single blank, so "Soon To Expire" is the ninth line here and the eighth in
    // the preset test, where Recent Logon Failures is blank. The formats keep three lines, blank
    // for PDF here. The comma between the recipients has become a semicolon, with its space kept.
    const QByteArray expected = Utf16LeBytes(Lines({"Nightly",
                                                    "-",
                                                    "Recent Logon Failures Report",
                                                    "7",
                                                    "",
                                                    "",
                                                    "",
                                                    "",
                                                    "Soon To Expire Users Report",
                                                    "Custom 45",
                                                    "CSV",
                                                    "",
                                                    "HTML",
                                                    "Password report",
                                                    "a@x.com; b@x.com",
                                                    "<",
                                                    "Daily;-;09:30;5/3/2014;-",
                                                    "Monthly;1,15;18:00;1/4/2014;every",
                                                    ">",
                                                    "All"}));
    EXPECT_EQ(ReadFileBytes(console.ScheduleFolder() + "/Nightly"), expected);
    // Checks the encoding helper itself: low byte first and no byte order mark. The length 4 is
    // needed because the literal contains zero bytes, at which a plain C string would end.
    EXPECT_TRUE(expected.startsWith(QByteArray("N\0i\0", 4)));
    EXPECT_EQ(console.ScheduleFiles(), QStringList{"Nightly"});
    // The sheet's members must hold the cleaned values as well, the same as in the file.
    EXPECT_EQ(sheet.m_strRecipients, "a@x.com; b@x.com");
    EXPECT_EQ(sheet.m_strSubject, "Password report");
    EXPECT_EQ(sheet.m_strScheduleName, "Nightly");
}

TEST_F(Wizard, PresetFromAReportPageWritesItsKindDaysAndOus)
{
    CScheduledReportSheet sheet(t.Services());
    // Day index 5 chooses the custom entry, whose number comes from m_strPresetCustomDays.
    sheet.m_nPresetDays = 5;
    sheet.PresetReportType(4);
    sheet.m_strPresetCustomDays = "12";  // read when the page initialises
    // This is the text shown on the page. The names and DNs below are parallel lists, and each
    // name is written to the file with the DN at the same position.
    sheet.m_strOUs = "Sales;HR";
    sheet.m_arrOUNames = {"Sales", "HR"};
    sheet.m_arrOUDNs = {"OU=Sales,DC=oktest,DC=lan", "OU=HR,DC=oktest,DC=lan"};
    StartWizard(sheet);
    auto* page1 = sheet.m_pageReportType;
    EXPECT_EQ(sheet.windowTitle(), "Schedule Report - Soon To Expire Users Report");
    EXPECT_EQ(FindChildOrFail<QLabel>(page1, "headerTitle")->text(), "Schedule Report");
    EXPECT_EQ(FindChildOrFail<QLabel>(page1, "headerSubTitle")->text(),
              "Report for Soon to Expire Users is selected. Click Next to proceed.");
    auto* box = FindChildOrFail<QCheckBox>(page1, "kind4");
    EXPECT_TRUE(box->isChecked());
    // The preset kind is ticked and locked, so the user can change its days but not the choice of
    // report.
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(page1->m_pMarkedControl.data(), box);
    EXPECT_FALSE(page1->ArrowRect().isEmpty());
    // The other kinds are locked as well, and so are their day lists; days4 alone of the two lists
    // checked here stays open.
    EXPECT_FALSE(FindChildOrFail<QCheckBox>(page1, "kind2")->isEnabled());
    EXPECT_TRUE(FindChildOrFail<QComboBox>(page1, "days4")->isEnabled());
    EXPECT_FALSE(FindChildOrFail<QComboBox>(page1, "days3")->isEnabled());
    EXPECT_EQ(FindChildOrFail<QLineEdit>(page1, "customDays4")->text(), "12");
    // Visibility is asked relative to the page, so the answer does not depend on whether the page
    // itself is on screen.
    EXPECT_TRUE(FindChildOrFail<QLineEdit>(page1, "customDays4")->isVisibleTo(page1));
    EXPECT_EQ(FindChildOrFail<QLineEdit>(page1, "selectedOUs")->text(), "Sales;HR");
    ASSERT_TRUE(NextPage(sheet));
    EXPECT_EQ(sheet.windowTitle(), "Schedule Report - Soon To Expire Users Report");

    AnswerWeekly(t.runner, 7, 0, QDate(2014, 4, 1), {"Mon", "Fri"});
    Click(sheet.m_pageEntries, "weekly");
    FillEntriesPage(sheet, "Soon", "Weekly soon", {"PDF"});
    ASSERT_TRUE(NextPage(sheet));
    FillEmailPage(sheet, "Soon", "a@x.com");
    ASSERT_TRUE(Finish(sheet));
    // For selected OUs the file has a marker line and then a bracketed name and DN for each. The
    // empty last string makes this form end in a line feed, whereas the "All" form ends without
    // one.
    EXPECT_EQ(ReadFileBytes(console.ScheduleFolder() + "/Soon"), Utf16LeBytes(Lines({"Soon",
                                                                                     "Weekly soon",
                                                                                     "",
                                                                                     "",
                                                                                     "",
                                                                                     "",
                                                                                     "",
                                                                                     "Soon To Expire Users Report",
                                                                                     "Custom 12",
                                                                                     "",
                                                                                     "PDF",
                                                                                     "",
                                                                                     "Soon",
                                                                                     "a@x.com",
                                                                                     "<",
                                                                                     "Weekly;Mon,Fri;07:00;1/4/2014;-",
                                                                                     ">",
                                                                                     "[SELECTED]",
                                                                                     "<",
                                                                                     "Sales",
                                                                                     "OU=Sales,DC=oktest,DC=lan",
                                                                                     ">",
                                                                                     "<",
                                                                                     "HR",
                                                                                     "OU=HR,DC=oktest,DC=lan",
                                                                                     ">",
                                                                                     ""})));
}

TEST_F(Wizard, CodeFiveCaptionsEscAndCancel)
{
    CScheduledReportSheet sheet(t.Services());
    // Code 5 is a kind without a day window, so there are no days to preset.
    sheet.PresetReportType(5);
    StartWizard(sheet);
    EXPECT_EQ(sheet.windowTitle(), "Schedule Report - Password Change At Next Logon Users Report");
    // No day window: the four lists stay disabled.
    for (int code : {0, 1, 3, 4})
        EXPECT_FALSE(
            FindChildOrFail<QComboBox>(sheet.m_pageReportType, QStringLiteral("days%1").arg(code))->isEnabled());
    ASSERT_TRUE(NextPage(sheet));
    // The title is set anew for the second page and has two spaces after the dash here, where the
    // first page has one; the comparison is exact.
    EXPECT_EQ(sheet.windowTitle(), "Schedule Report -  Password Change At Next Logon Users Report");
    sheet.button(QWizard::HelpButton)->click();
    // The list must hold exactly one topic, so a second help request from the same click would
    // fail too.
    EXPECT_EQ(t.help.topics, QList<int>{101});

    // Esc in a field leaves the wizard open; Cancel ends it.
    QTest::keyClick(FindChildOrFail<QLineEdit>(sheet.m_pageEntries, "scheduleName"), Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible());
    sheet.button(QWizard::CancelButton)->click();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    // Cancelling after the first page leaves the schedule folder empty, as nothing is written
    // before Finish.
    EXPECT_TRUE(console.ScheduleFiles().isEmpty());
}

TEST_F(Wizard, ReportTypePageCustomControlsAndChecks)
{
    CScheduledReportSheet sheet(t.Services());
    StartWizard(sheet);
    sheet.activateWindow();
    // Keyboard focus is checked further down, and focusWidget() reports a field only while its
    // window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    auto* page = sheet.m_pageReportType;
    auto* list = FindChildOrFail<QComboBox>(page, "days1");
    auto* custom = FindChildOrFail<QLineEdit>(page, "customDays1");
    EXPECT_FALSE(list->isEnabled());
    // The default of 7 days is in place even while the list is disabled.
    EXPECT_EQ(list->currentText(), "7 Days");
    SetChecked(page, "kind1", true);
    EXPECT_TRUE(list->isEnabled());
    ChooseIndex(page, "days1", 5);
    EXPECT_TRUE(custom->isVisibleTo(page));
    EXPECT_TRUE(custom->isEnabled());
    // Digits only.
    QTest::keyClicks(custom, "4a5");
    // The typed letter is dropped by the field, leaving 4 and 5. Later steps use setText, which is
    // not filtered, to reach the check made by Next.
    EXPECT_EQ(custom->text(), "45");
    SetChecked(page, "kind1", false);
    // Two separate rules: the list's choice decides whether the field is visible, the tick decides
    // whether it is enabled. Unticking therefore leaves it in view but closed.
    EXPECT_TRUE(custom->isVisibleTo(page));
    EXPECT_FALSE(custom->isEnabled());
    ChooseIndex(page, "days1", 2);
    EXPECT_FALSE(custom->isVisibleTo(page));

    // Nothing is ticked at this point, so the page must refuse and say why.
    EXPECT_FALSE(NextPage(sheet));
    EXPECT_EQ(t.sink.Texts(), QStringList{"Please select report you want to schedule."});
    SetChecked(page, "kind1", true);
    ChooseIndex(page, "days1", 5);
    // Custom is chosen but the field is empty, a case the digit filter cannot catch.
    custom->clear();
    EXPECT_FALSE(NextPage(sheet));
    EXPECT_EQ(t.sink.Texts().last(), "Please enter no. of days.");
    // After the refusal the cursor is put in the field that needs correcting.
    EXPECT_EQ(QApplication::focusWidget(), custom);
    // The limit itself is refused and 99999, one below it, is accepted.
    custom->setText("100000");
    EXPECT_FALSE(NextPage(sheet));
    EXPECT_EQ(t.sink.Texts().last(), "Please enter day less than 100000");
    custom->setText("99999");
    EXPECT_TRUE(NextPage(sheet));
    // The member holds the same text the file would get, with the word Custom before the number.
    EXPECT_EQ(sheet.m_strPasswordChangedDays, "Custom 99999");
    EXPECT_TRUE(sheet.m_bPasswordChanged);
    EXPECT_EQ(sheet.m_strOUs, "All");
}

TEST_F(Wizard, RestoredEntriesRoundTripAndTheRowCommands)
{
    CScheduledReportSheet sheet(t.Services());
    // In modify mode the schedule exists already, so its name is shown but cannot be edited.
    sheet.m_bModify = true;
    sheet.m_strScheduleName = "Nightly";
    // Ticks a kind through the member, as loading a file would; without one the first page would
    // refuse Next.
    sheet.m_bNeverExpires = true;
    sheet.m_bCSV = true;
    const QStringList stored = {"Daily;-;09:30;5/3/2014;-", "Weekly;Mon,Fri;07:00;1/4/2014;-",
                                "Monthly;1,15;18:00;1/4/2014;every", "Monthly;31;18:00;1/4/2014;Jan,Mar"};
    // Must be set before the wizard starts, since the entries page fills its list from this
    // member.
    sheet.m_arrEntries = stored;
    StartWizard(sheet);
    ASSERT_TRUE(NextPage(sheet));
    auto* page = sheet.m_pageEntries;
    auto* name = FindChildOrFail<QLineEdit>(page, "scheduleName");
    EXPECT_EQ(name->text(), "Nightly");
    EXPECT_FALSE(name->isEnabled());
    auto* list = FindChildOrFail<QTreeWidget>(page, "entries");
    // Restored rows come in reversed, in the "hrs" family.
    EXPECT_EQ(Rows(list, 1), (QStringList{"At 18:00 hrs on day 31 of Jan,Mar, starting 1/4/2014",
                                          "At 18:00 hrs on day 1,15 of every Month, starting 1/4/2014",
                                          "At 07:00 hrs every Mon,Fri of every Week, starting 1/4/2014",
                                          "At 09:30 hrs every Day, starting 5/3/2014"}));
    QStringList reversed = stored;
    std::reverse(reversed.begin(), reversed.end());
    // The rows show sentences, yet EntryLines gives back the stored form unchanged, here in the
    // order of the list.
    EXPECT_EQ(page->EntryLines(), reversed);

    // Modify acts on the topmost selected row: the dialog comes preset from
    // the row's entry, and OK without changes gives the same line in the
    // "Hrs" family.
    list->topLevelItem(3)->setSelected(true);
    // Row 3 was selected first and row 1 second, so code that took the earliest selected row
    // instead of the topmost would open the daily entry and fail.
    list->topLevelItem(1)->setSelected(true);
    bool preset = false;
    // Runs while the dialog is open. The finding is kept in a flag and checked after the click,
    // which also fails the test if no dialog opened.
    t.runner.Answer([&preset](QDialog& dialog) {
        // Hour 18 alone would not do, since the monthly entry in row 0 has it too; day 15 belongs
        // to row 1 only.
        preset = FindChildOrFail<QComboBox>(&dialog, "hour")->currentText() == "18" &&
                 FindChildOrFail<QCheckBox>(&dialog, "day15")->isChecked();
        Click(&dialog, "ok");
        return dialog.result();
    });
    Click(page, "modifyEntry");
    EXPECT_TRUE(preset);
    EXPECT_EQ(list->topLevelItem(1)->text(1), "At 18:00 Hrs on day 1,15 of every month, starting 1/4/2014");
    // The sentence in row 1 has changed its wording, but both wordings stand for the same stored
    // line.
    EXPECT_EQ(page->EntryLines(), reversed);

    // Remove asks first; No keeps the row, Yes removes the topmost selected one.
    Click(page, "removeEntry");
    // No answer was queued for this question, and that counts as No: four rows remain.
    EXPECT_EQ(list->topLevelItemCount(), 4);
    t.sink.Answer(QMessageBox::Yes);
    Click(page, "removeEntry");
    EXPECT_EQ(t.sink.Texts(),
              (QStringList{"Do you want to remove selected schedule?", "Do you want to remove selected schedule?"}));
    // Rows 1 and 3 were still selected, and just row 1, the topmost, has gone.
    EXPECT_EQ(page->EntryLines(), (QStringList{reversed[0], reversed[2], reversed[3]}));
    list->clearSelection();
    // Empties the record so that the next comparison sees the two new messages alone.
    t.sink.Clear();
    Click(page, "modifyEntry");
    Click(page, "removeEntry");
    EXPECT_EQ(t.sink.Texts(), (QStringList{"Please select schedule you want to modify.",
                                           "Please select schedule you want to remove."}));

    ASSERT_TRUE(NextPage(sheet));
    // Leaving the page copies the rows to the sheet in list order, which is the reverse of the
    // order they were loaded in.
    EXPECT_EQ(sheet.m_arrEntries, (QStringList{reversed[0], reversed[2], reversed[3]}));
    // No description was set, so leaving the page has filled in the dash.
    EXPECT_EQ(sheet.m_strDescription, "-");
}

TEST_F(Wizard, EmailPageRefusalsAndAFailedWriteKeepTheOldFile)
{
    ScheduleSettingFile old;
    old.m_strScheduleName = "Nightly";
    old.Choose(ReportKind::NeverExpires);
    old.m_bCSV = true;
    old.m_strRecipients = "old@x.com";
    old.m_arrEntries = {"Daily;-;09:30;5/3/2014;-"};
    old.m_ouScope = OuScope::All();
    // The file is called "nightly" while the schedule inside is "Nightly", so the checks below can
    // tell which of the two names decides.
    console.WriteSchedule(old, "nightly");
    // Kept to prove later that a failed write leaves the stored file untouched to the byte.
    const QByteArray oldBytes = ReadFileBytes(console.ScheduleFolder() + "/nightly");

    // Adding a name that exists in another case is refused.
    {
        CScheduledReportSheet sheet(t.Services());
        StartWizard(sheet);
        ChooseKind(sheet, ReportKind::NeverExpires);
        ASSERT_TRUE(NextPage(sheet));
        AnswerDaily(t.runner, 1, 2, QDate(2014, 1, 1));
        Click(sheet.m_pageEntries, "daily");
        FillEntriesPage(sheet, "NIGHTLY", "", {"CSV"});
        // The entries page lets the clashing name through; the clash is reported when Finish is
        // pressed.
        ASSERT_TRUE(NextPage(sheet));
        FillEmailPage(sheet, "", "");
        // The missing address is reported before the name clash: this attempt gives the first
        // message below, and the next one, with an address filled in, gives the second.
        EXPECT_FALSE(Finish(sheet));
        FillEmailPage(sheet, "", "new@x.com");
        EXPECT_FALSE(Finish(sheet));
        EXPECT_EQ(t.sink.Texts(),
                  (QStringList{"Please enter receiver\u2019s email address.",
                               "An account with this name already exists. Please enter different name."}));
        EXPECT_EQ(console.ScheduleFiles(), QStringList{"nightly"});
    }
    // Modifying rewrites the stored file (never a second one); a write that
    // fails half-way shows the error, keeps the wizard and the old bytes.
    t.sink.Clear();
    CScheduledReportSheet sheet(t.Services());
    sheet.m_bModify = true;
    sheet.FillFromFile(old);
    // Names the file to rewrite. The schedule's own name differs from it in case and would lead to
    // a second file.
    sheet.m_strStoredFileName = "nightly";
    StartWizard(sheet);
    ASSERT_TRUE(NextPage(sheet));
    ASSERT_TRUE(NextPage(sheet));
    EXPECT_EQ(FindChildOrFail<QLineEdit>(sheet.m_pageEmail, "subject")->text(), "");
    // Both texts contain a line break, which a file of one value per line cannot hold. The
    // subject's becomes a space, the one between the recipients a semicolon.
    FillEmailPage(sheet, "Line one\nline two", "new@x.com\nother@x.com");
    {
        struct rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        // Going over the file size limit raises SIGXFSZ, which by default ends the process. When
        // the signal is ignored, the write fails with an error that the wizard can report.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // 64 bytes is 32 characters in UTF-16, far less than this schedule needs, so the write
        // breaks off part-way. The soft limit alone is lowered, because an unprivileged process
        // could not raise a lowered hard limit again.
        small.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &small);
        // Held in a variable and checked after the limit is lifted, since the limit covers the
        // whole process, including files the test run itself may be writing.
        const bool finished = Finish(sheet);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_FALSE(finished);
    }
    // One message for one failed attempt, with nothing left over from the first wizard.
    EXPECT_EQ(t.sink.Texts(), QStringList{"Schedule setting file creating error."});
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(ReadFileBytes(console.ScheduleFolder() + "/nightly"), oldBytes);
    EXPECT_EQ(console.ScheduleFiles(), QStringList{"nightly"});

    // The same wizard is finished again without refilling a page, so the failed attempt must have
    // kept its values.
    ASSERT_TRUE(Finish(sheet));
    EXPECT_EQ(console.ScheduleFiles(), QStringList{"nightly"});
    const auto written = ReadScheduleSettingFile(console.ScheduleFolder() + "/nightly");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->m_strRecipients, "new@x.com;other@x.com");
    EXPECT_EQ(written->m_strSubject, "Line one line two");
    // The name inside the file keeps its capital although the file name has none.
    EXPECT_EQ(written->m_strScheduleName, "Nightly");
    EXPECT_EQ(written->m_arrEntries, old.m_arrEntries);
}

// In the entries list the arrow keys select the row they reach, also when
// it is the row the keyboard already stands on (the first row, after Tab;
// the only one), so Modify Schedule acts on the row the keyboard user sees.
TEST_F(Wizard, ArrowsInTheEntriesSelectTheRowTheyReach)
{
    CScheduledReportSheet sheet(t.Services());
    sheet.m_bModify = true;
    sheet.m_strScheduleName = "Nightly";
    sheet.m_bNeverExpires = true;
    // Restored rows come in reversed, so the list shows monthly in row 0, weekly in row 1 and
    // daily in row 2.
    sheet.m_arrEntries = {"Daily;-;09:30;5/3/2014;-", "Weekly;Mon,Fri;07:00;1/4/2014;-",
                          "Monthly;1,15;18:00;1/4/2014;every"};
    StartWizard(sheet);
    ASSERT_TRUE(NextPage(sheet));
    auto* list = FindChildOrFail<QTreeWidget>(sheet.m_pageEntries, "entries");
    // Key presses and focus act on the list as for a user only when its window is active.
    ASSERT_TRUE(ActivateWindow(&sheet));
    // Returns the numbers of the selected rows as a list, so a second row selected by mistake
    // fails the comparison as well.
    const auto selectedRows = [list] {
        QList<int> rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->isSelected()) rows << i;
        }
        return rows;
    };
    struct Step {
        Qt::Key key;
        int row;
    };
    // Follows the keyboard from row 0. Up at the top and the third Down at the bottom cannot move
    // and must still select rows 0 and 2; the other keys select the row they move to.
    const Step steps[] = {{Qt::Key_Up, 0},   {Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 2},
                          {Qt::Key_Home, 0}, {Qt::Key_End, 2},  {Qt::Key_Up, 1}};
    list->clearSelection();
    list->setFocus(Qt::TabFocusReason);
    for (const Step& step : steps) {
        // Clears the selection but not the current row, so the next key carries on from where the
        // last one stopped.
        list->clearSelection();  // as a click on Modify with no row chosen leaves it, too
        QTest::keyClick(list, step.key);
        EXPECT_EQ(selectedRows(), QList<int>{step.row}) << QKeySequence(step.key).toString().toStdString();
    }

    // Modify acts on the row the arrows chose (the weekly one, row 1).
    QString hour;
    // Notes which entry the dialog was opened with, then rejects it so that the row stays as it
    // was.
    t.runner.Answer([&hour](QDialog& dialog) {
        hour = FindChildOrFail<QComboBox>(&dialog, "hour")->currentText();
        return int(QDialog::Rejected);
    });
    Click(sheet.m_pageEntries, "modifyEntry");
    // The hours differ between the rows (18, 07, 09), so 07 proves it was the weekly one.
    EXPECT_EQ(hour, "07");
    EXPECT_TRUE(t.sink.Shown().isEmpty());

    // The only row left, which the keyboard stands on: an arrow selects it.
    while (list->topLevelItemCount() > 1) delete list->topLevelItem(0);
    // Deleting a top-level item takes it out of the list, so the loop has left the daily entry,
    // now row 0.
    list->clearSelection();
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Down);
    // Down has nowhere to go from a single row, yet that row must end up selected.
    EXPECT_EQ(selectedRows(), QList<int>{0});
}

}  // namespace
}  // namespace ok::console
