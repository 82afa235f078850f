// The scheduled-reports page offscreen: loading, showing, removing with the
// selection rule, and adding and modifying through the wizard.
#include "OstrikKestrana/schedules/CDomainSchedule.h"
#include "ScheduleTestKit.h"
#include "support/gui/FindChild.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace ok::console {
namespace {

using namespace ok::test;

// A schedule whose texts derive from its name, so a test can tell whose data a field shows:
// "gamma" has the description "gamma description". Two reports, the formats CSV and HTML without
// PDF, and two recipients are the same for each schedule; entries and OUs are left to the caller.
ScheduleSettingFile Schedule(const QString& name, const QStringList& entries, const OuScope& ous = OuScope::All())
{
    ScheduleSettingFile s;
    s.m_strScheduleName = name;
    s.m_strDescription = name + " description";
    s.Choose(ReportKind::NeverExpires);
    s.Choose(ReportKind::SoonToExpire, "7");
    s.m_bCSV = true;
    s.m_bHTML = true;
    s.m_strSubject = name + " subject";
    s.m_strRecipients = "a@x.com;b@x.com";
    s.m_arrEntries = entries;
    s.m_ouScope = ous;
    return s;
}

// The page is used through its slots and read through its widgets. Schedules are written to the
// console's folder as files, Load makes the page read them, and Field and Items return what is
// then on show. Questions are answered through t.sink and dialogs through t.runner, in both cases
// queued before the slot is called.
class SchedulePage : public ::testing::Test {
protected:
    // The fields are of three widget classes, so the name is tried as a multi-line text, then as a
    // line, then as a label. The first two lookups may come back empty; only the last one reports
    // a failure, so a wrong name is reported once and reads as an empty string.
    QString Field(const char* name) const
    {
        if (auto* text = page.findChild<QPlainTextEdit*>(name)) return text->toPlainText();
        if (auto* line = page.findChild<QLineEdit*>(name)) return line->text();
        auto* label = FindChildOrFail<QLabel>(&page, name);
        return label ? label->text() : QString();
    }
    QStringList Items() const
    {
        QStringList items;
        auto* combo = FindChildOrFail<QComboBox>(&page, "scheduleNames");
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        return items;
    }
    QComboBox* Combo() const { return FindChildOrFail<QComboBox>(&page, "scheduleNames"); }
    // Loads the domain of the console's first tab, the way the console itself names it; page.Load
    // is called directly only for a domain that does not exist.
    void Load() { page.LoadDomainSchedules(console.tabs.labels.first()); }

    // The order of these three matters: t refers into console, and page is built from the services
    // of t. Members end in reverse order, so the page is gone before the console it uses.
    ScheduleConsole console;
    ConsoleTestServices& t = console.t;
    CDomainSchedule page{console.t.Services()};
};

// Files are written as gamma, Alpha, beta and shown as Alpha, beta, gamma, with the last one
// selected. Each load replaces both the items and the records, so nothing of an earlier load
// remains.
TEST_F(SchedulePage, LoadsSortedShowsTheLastAndNeverKeepsStaleRecords)
{
    EXPECT_EQ(Field("description"), "-");
    // An entry has five parts divided by semicolons: type, days, time, start date with the day
    // first, and months, with "-" where a type has no use for a part. The fourth entry differs
    // from a valid one only in the case of its first word.
    console.WriteSchedule(Schedule("gamma",
                                   {"Daily;-;09:30;5/3/2014;-", "Weekly;Mon,Fri;07:00;1/4/2014;-",
                                    "Monthly;1,15;18:00;1/4/2014;every", "daily;-;01:00;1/1/2014;-"},
                                   OuScope::Selected({"Sales", "HR"}, {"OU=Sales", "OU=HR"})));
    console.WriteSchedule(Schedule("Alpha", {"Monthly;31;18:00;1/4/2014;Jan,Mar"}));
    console.WriteSchedule(Schedule("beta", {}));
    Load();
    EXPECT_EQ(Items(), (QStringList{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(Combo()->currentText(), "gamma");
    EXPECT_EQ(Field("description"), "gamma description");
    EXPECT_EQ(Field("selectedOUs"), "Sales;HR");
    // One line for each entry, each ended by a newline, compared to the letter: the weekly line
    // has two spaces before "hrs", the others one. The entry that is not recognised still takes up
    // its line, so lines and entries keep the same positions.
    EXPECT_EQ(Field("scheduleTimes"),
              "At 09:30 hrs every Day, starting 5/3/2014\n"
              "At 07:00  hrs every Mon,Fri of every Week, starting 1/4/2014\n"
              "At 18:00 hrs on day 1,15 of every Month, starting 1/4/2014\n"
              "\n");  // a type word in another case gives an empty line
    EXPECT_EQ(Field("selectedReports"), "Password Never Expire Users Report\nSoon To Expire Users Report");
    EXPECT_EQ(Field("selectedFormats"), "CSV,HTML");
    EXPECT_EQ(Field("recipients"), "a@x.com;b@x.com");
    EXPECT_EQ(Field("shownSubject"), "gamma subject");

    // Changing the index in code does not make the combo box emit activated; Qt sends it only when
    // the user picks an item. The test emits it so that the page reacts as to a real choice.
    Combo()->setCurrentIndex(0);
    emit Combo()->activated(0);
    EXPECT_EQ(Field("scheduleTimes"), "At 18:00 hrs on day 31 of Jan,Mar, starting 1/4/2014\n");
    EXPECT_EQ(Field("selectedOUs"), "All");

    // Files gone behind the page's back are gone after the next load.
    QFile::remove(console.ScheduleFolder() + "/gamma");
    Load();
    EXPECT_EQ(Items(), (QStringList{"Alpha", "beta"}));
    // The records are checked beside the items: a record kept for a removed file would not be
    // visible in the combo box.
    EXPECT_EQ(page.Records().size(), 2u);
    QFile::remove(console.ScheduleFolder() + "/Alpha");
    QFile::remove(console.ScheduleFolder() + "/beta");
    Load();
    EXPECT_TRUE(Items().isEmpty());
    EXPECT_TRUE(page.Records().empty());
    // A load that finds nothing brings the "-" of the unused page back. Removing the last schedule
    // by hand, in the test further down, leaves the field empty instead.
    EXPECT_EQ(Field("description"), "-");
    EXPECT_EQ(Field("scheduleTimes"), "");

    // An unknown domain changes nothing.
    console.WriteSchedule(Schedule("delta", {}));
    // "delta" lies on the disk by now, so if the page read the folder in spite of the unknown
    // domain, the item would show up in the list.
    EXPECT_FALSE(page.Load("OTHER.LAN"));
    EXPECT_TRUE(Items().isEmpty());
}

// The wheel movement is handed to the page by a call, not by an event on it. One notch moves the
// bar by one singleStep, down for a negative value, and the notch back returns it to 0.
TEST_F(SchedulePage, AWheelTurnFromOutsideScrollsALineANotch)
{
    // Small enough that the content does not fit. The bar gets its range only when the layout has
    // run, hence show and processEvents before the bar is read.
    page.resize(400, 200);
    page.show();
    QApplication::processEvents();
    auto* bar = FindChildOrFail<QScrollArea>(&page, "scrollArea")->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Qt counts 120 units for one notch of a common wheel.
    page.OnMouseWheel(-120);
    EXPECT_EQ(bar->value(), bar->singleStep());
    page.OnMouseWheel(120);
    EXPECT_EQ(bar->value(), 0);
}

// After a removal the item before the removed one is selected: 3 of s0 to s3 leaves s2, 1 leaves
// s0. Index 0 has none before it, so the new first item is taken, s1. The last schedule of all
// leaves an empty selection.
TEST_F(SchedulePage, RemoveSelectsTheItemBeforeAndDeletesOnlyAnExactName)
{
    struct Case {
        int count;
        int removed;
        QString selectedAfter;
    };
    const Case cases[] = {{1, 0, ""}, {3, 0, "s1"}, {4, 3, "s2"}, {4, 1, "s0"}};
    for (const Case& c : cases) {
        // The files of the previous case go first, so the folder holds exactly c.count schedules
        // when the page loads.
        for (const QString& file : console.ScheduleFiles()) QFile::remove(console.ScheduleFolder() + "/" + file);
        for (int i = 0; i < c.count; ++i) console.WriteSchedule(Schedule(QStringLiteral("s%1").arg(i), {}));
        Load();
        Combo()->setCurrentIndex(c.removed);
        // The page asks before it removes, so the answer has to be waiting when the slot is
        // called.
        t.sink.Answer(QMessageBox::Yes);
        page.OnRemoveSchedule();
        EXPECT_EQ(Combo()->count(), c.count - 1) << c.count << "/" << c.removed;
        EXPECT_EQ(Combo()->currentText(), c.selectedAfter) << c.count << "/" << c.removed;
        EXPECT_EQ(page.Records().size(), static_cast<std::size_t>(c.count - 1));
        EXPECT_FALSE(console.ScheduleFiles().contains(QStringLiteral("s%1").arg(c.removed)));
        // With no schedule left the fields are cleared to empty text, not to the "-" of an empty
        // load.
        if (c.count == 1) {
            EXPECT_EQ(Field("description"), "");
            EXPECT_EQ(Field("selectedReports"), "");
        } else {
            EXPECT_EQ(Field("description"), c.selectedAfter + " description");
        }
    }
    // No: nothing happens. An empty combo: its message.
    t.sink.Clear();
    // No answer is queued here, and the question then does not count as a Yes. Three schedules
    // remain from the last case, 4 less 1.
    page.OnRemoveSchedule();
    EXPECT_EQ(Combo()->count(), 3);
    EXPECT_EQ(console.ScheduleFiles().size(), 3);
    while (Combo()->count() > 0) {
        // One answer for each pass, since each removal asks its own question.
        t.sink.Answer(QMessageBox::Yes);
        page.OnRemoveSchedule();
    }
    t.sink.Clear();
    // On an empty list both slots end with a message of their own. The sink holds these two texts
    // and nothing else, so the removal did not ask its question first.
    page.OnRemoveSchedule();
    page.OnModifySchedule();
    EXPECT_EQ(t.sink.Texts(),
              (QStringList{"No schedule account available.", "No schedule available please add and then modify."}));
}

// The wizard depends on an email account. Without one the page says so and opens the account
// editor; it goes on only after the editor has ended with OK and an account exists. The test then
// follows the new schedule from the wizard into the combo box, the fields and the file.
TEST_F(SchedulePage, AddAsksForAnAccountFirstThenRunsTheWizard)
{
    // The account editor cancelled: no wizard.
    page.OnAddSchedule();
    EXPECT_EQ(t.sink.Texts(), QStringList{"Email settings are not configured. Please configure."});
    EXPECT_EQ(t.runner.Ran(), QStringList{"emailSettingsDialog"});

    // The editor ends with OK (having written the account): the wizard runs.
    t.sink.Clear();
    // The answer plays both parts of a successful editor: it writes the account and returns
    // Accepted.
    t.runner.Answer([this](QDialog&) {
        console.WriteEmailAccount();
        return int(QDialog::Accepted);
    });
    // Queued after the editor's answer because answers are used in the order in which the dialogs
    // open. The two time dialogs get theirs from inside the wizard, each just before the click
    // that opens it.
    AnswerWizard(t.runner, [this](CScheduledReportSheet& sheet) {
        ChooseKind(sheet, ReportKind::Expired, 0);
        ChooseKind(sheet, ReportKind::ChangeAtNextLogon);
        NextPage(sheet);
        AnswerDaily(t.runner, 9, 30, QDate(2014, 3, 5));
        Click(sheet.m_pageEntries, "daily");
        AnswerWeekly(t.runner, 7, 0, QDate(2014, 4, 1), {"Mon", "Fri"});
        Click(sheet.m_pageEntries, "weekly");
        FillEntriesPage(sheet, "Nightly", "Every night", {"PDF", "CSV"});
        NextPage(sheet);
        FillEmailPage(sheet, "Night", "a@x.com,b@x.com");
        Finish(sheet);
    });
    page.OnAddSchedule();
    EXPECT_EQ(t.sink.Texts(), QStringList{"Email settings are not configured. Please configure."});
    // The list covers both calls: the first name is the cancelled editor from the start of the
    // test, the second the one that ended with OK.
    EXPECT_EQ(t.runner.Ran(), (QStringList{"emailSettingsDialog", "emailSettingsDialog", "CScheduledReportSheet",
                                           "CScheduleDaily", "CScheduleWeekly"}));
    EXPECT_EQ(Items(), QStringList{"Nightly"});
    EXPECT_EQ(Combo()->currentText(), "Nightly");
    EXPECT_EQ(Field("description"), "Every night");
    // Chosen as expired, then change at next logon, but shown the other way round: the order is
    // that of the reports, not of the clicks. The formats behave alike, PDF and CSV becoming
    // "CSV,PDF".
    EXPECT_EQ(Field("selectedReports"), "Password Change At Next Logon Users Report\nPassword Expired Users Report");
    EXPECT_EQ(Field("selectedFormats"), "CSV,PDF");
    EXPECT_EQ(Field("scheduleTimes"),
              "At 09:30 hrs every Day, starting 5/3/2014\n"
              "At 07:00  hrs every Mon,Fri of every Week, starting 1/4/2014\n");
    // Typed with a comma between the addresses, kept and shown with a semicolon.
    EXPECT_EQ(Field("recipients"), "a@x.com;b@x.com");
    EXPECT_EQ(Field("selectedOUs"), "All");
    // What the page shows after adding is what it shows after reading the file.
    const ScheduleAccountStruct added = page.Records().front();
    Load();
    EXPECT_EQ(page.Records().front(), added);

    // Cancel adds nothing.
    t.runner.Answer(QDialog::Rejected);
    page.OnAddSchedule();
    EXPECT_EQ(Items(), QStringList{"Nightly"});
}

// The two slots match names differently. With "Nightly" in the list and "nightly" on the disk,
// Remove finds no file and leaves both the item and the file, although the question was answered
// with Yes; Modify finds the file and changes it.
TEST_F(SchedulePage, ModifyFindsTheFileIgnoringCaseRemoveOnlyAnExactName)
{
    console.WriteSchedule(
        Schedule("Nightly", {"Daily;-;09:30;5/3/2014;-"}, OuScope::Selected({"Sales"}, {"OU=Sales,DC=oktest,DC=lan"})));
    Load();
    // The file's name changes case behind the page's back.
    QFile::rename(console.ScheduleFolder() + "/Nightly", console.ScheduleFolder() + "/nightly");
    t.sink.Answer(QMessageBox::Yes);
    page.OnRemoveSchedule();
    EXPECT_EQ(Items(), QStringList{"Nightly"});
    EXPECT_EQ(console.ScheduleFiles(), QStringList{"nightly"});

    // The wizard must start from the stored schedule, so its members are checked before anything
    // is changed. What the answer does not touch, such as the OUs and the daily entry, has to come
    // out of the wizard as it went in.
    AnswerWizard(t.runner, [this](CScheduledReportSheet& sheet) {
        EXPECT_TRUE(sheet.m_bModify);
        EXPECT_EQ(sheet.m_strScheduleName, "Nightly");
        EXPECT_EQ(sheet.m_strOUs, "Sales");
        EXPECT_EQ(sheet.m_arrOUDNs, QStringList{"OU=Sales,DC=oktest,DC=lan"});
        EXPECT_TRUE(sheet.m_bSoonToExpire);
        EXPECT_EQ(sheet.m_strSoonToExpireDays, "7");
        // Unticks the report that never-expiring passwords belong to; the file read below no
        // longer has it.
        SetChecked(sheet.m_pageReportType, "kind2", false);
        NextPage(sheet);
        AnswerMonthly(t.runner, 18, 0, QDate(2014, 4, 1), {31}, {"Jan", "Mar"});
        Click(sheet.m_pageEntries, "monthly");
        NextPage(sheet);
        Finish(sheet);
    });
    page.OnModifySchedule();
    // The only message is the question of the removal above: a successful change says nothing.
    EXPECT_EQ(t.sink.Shown().size(), 1) << t.sink.Texts().join("|").toStdString();  // the remove question
    // Written back under the name found on the disk. Saving under the name in the list would leave
    // a second file beside the first.
    EXPECT_EQ(console.ScheduleFiles(), QStringList{"nightly"});
    const auto file = ReadScheduleSettingFile(console.ScheduleFolder() + "/nightly");
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->IsChosen(ReportKind::NeverExpires));
    // The new entry is added after the old one. The months dialog's choice stands in the last part
    // as a list, where the daily entry has "-".
    EXPECT_EQ(file->m_arrEntries, (QStringList{"Daily;-;09:30;5/3/2014;-", "Monthly;31;18:00;1/4/2014;Jan,Mar"}));
    EXPECT_EQ(file->m_ouScope, OuScope::Selected({"Sales"}, {"OU=Sales,DC=oktest,DC=lan"}));
    EXPECT_EQ(Field("selectedReports"), "Soon To Expire Users Report");
    EXPECT_EQ(Field("scheduleTimes"),
              "At 09:30 hrs every Day, starting 5/3/2014\n"
              "At 18:00 hrs on day 31 of Jan,Mar, starting 1/4/2014\n");
}

}  // namespace
}  // namespace ok::console
