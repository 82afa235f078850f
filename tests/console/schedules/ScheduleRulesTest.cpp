// The wizard's decisions without widgets: captions, the report type page's
// modes and checks, the entries and e-mail pages' checks, the monthly
// warnings, the page's selection after a remove.
#include "OstrikKestrana/schedules/ScheduleWizardRules.h"

#include <gtest/gtest.h>

namespace ok::console {
namespace {

// The first page has its own caption, while the entries and e-mail pages share one. They differ
// only for code 5, whose later caption has two spaces after the dash; the comparison is exact, so
// the spacing counts. Codes just outside 0 to 5 give no titles.
TEST(ScheduleWizardRules, CaptionsPerPresetCode)
{
    struct Case {
        int code;
        const char* first;
        const char* later;
    };
    const Case cases[] = {
        {0, "Schedule Report - Recent Logon Failures Report", "Schedule Report - Recent Logon Failures Report"},
        {1, "Schedule Report - Password Changed Users Report", "Schedule Report - Password Changed Users Report"},
        {2, "Schedule Report - Password Never Expired Users Report",
         "Schedule Report - Password Never Expired Users Report"},
        {3, "Schedule Report - Password Expired Users Report", "Schedule Report - Password Expired Users Report"},
        {4, "Schedule Report - Soon To Expire Users Report", "Schedule Report - Soon To Expire Users Report"},
        {5, "Schedule Report - Password Change At Next Logon Users Report",
         "Schedule Report -  Password Change At Next Logon Users Report"},
    };
    for (const Case& c : cases) {
        const auto titles = PresetPageTitles(c.code);
        // Fatal, because the lines below dereference the optional.
        ASSERT_TRUE(titles) << c.code;
        EXPECT_EQ(titles->reportType, c.first) << c.code;
        EXPECT_EQ(titles->entries, c.later) << c.code;
        EXPECT_EQ(titles->email, c.later) << c.code;
    }
    EXPECT_FALSE(PresetPageTitles(-1));
    EXPECT_FALSE(PresetPageTitles(6));
}

// Follows the values through two steps: InitialReportTypeFields turns the sheet's stored values
// into fields, and ReportKindControlsOf derives from the mode and one field which controls are
// enabled or visible. The flags m_bModify and m_bPreset select the mode; with neither set it is
// Add.
TEST(ScheduleWizardRules, ReportTypeInitialFieldsInTheThreeModes)
{
    // Adding: nothing checked, "7 Days" everywhere, "All"; only checked rows
    // enable their list.
    ScheduleSheetValues add;
    ReportTypeFields fields = InitialReportTypeFields(add);
    EXPECT_EQ(ReportTypeModeOf(add), ReportTypeMode::Add);
    for (const ReportKindChoice& choice : fields.kinds) {
        EXPECT_FALSE(choice.checked);
        EXPECT_EQ(choice.dayIndex, 1);
        const ReportKindControls controls = ReportKindControlsOf(ReportTypeMode::Add, choice);
        EXPECT_TRUE(controls.boxEnabled);
        EXPECT_FALSE(controls.listEnabled);
        EXPECT_FALSE(controls.customVisible);
    }
    EXPECT_EQ(fields.ous, "All");
    EXPECT_EQ(ReportTypeSubtitle(add), "Select the report type.");

    // Modifying: the stored choices, "Custom 45" as Custom and 45, the OU text.
    ScheduleSheetValues modify;
    modify.m_bModify = true;
    modify.m_bSoonToExpire = true;
    // The stored text is taken apart into list index 5, the Custom row, and the count "45". "All"
    // below becomes index 4.
    modify.m_strSoonToExpireDays = "Custom 45";
    modify.m_bRecentLogonFailures = true;
    modify.m_strRecentLogonFailuresDays = "All";
    modify.m_bNeverExpires = true;
    modify.m_strOUs = "Sales;HR";
    fields = InitialReportTypeFields(modify);
    EXPECT_EQ(ReportTypeModeOf(modify), ReportTypeMode::Modify);
    EXPECT_TRUE(fields.Kind(ReportKind::SoonToExpire).checked);
    EXPECT_EQ(fields.Kind(ReportKind::SoonToExpire).dayIndex, 5);
    EXPECT_EQ(fields.Kind(ReportKind::SoonToExpire).customDays, "45");
    EXPECT_EQ(fields.Kind(ReportKind::RecentLogonFailures).dayIndex, 4);
    EXPECT_TRUE(fields.Kind(ReportKind::NeverExpires).checked);
    EXPECT_FALSE(fields.Kind(ReportKind::Expired).checked);
    // A kind that was not stored falls back to index 1, the same "7 Days" as when adding.
    EXPECT_EQ(fields.Kind(ReportKind::Expired).dayIndex, 1);
    EXPECT_EQ(fields.ous, "Sales;HR");
    const ReportKindControls custom =
        ReportKindControlsOf(ReportTypeMode::Modify, fields.Kind(ReportKind::SoonToExpire));
    // The count box needs both conditions: the kind checked and its list on Custom. The rows in
    // Add mode above have neither and do not show it.
    EXPECT_TRUE(custom.listEnabled && custom.customVisible && custom.customEnabled);

    // Preset: the one kind checked, its day index and custom count, every box
    // disabled, only its own list enabled.
    ScheduleSheetValues preset;
    preset.m_bPreset = true;
    // The report type is the kind's code and also its index in fields.kinds: 3 is Expired, which
    // is why the loop below compares with 3.
    preset.m_nReportType = 3;
    preset.m_nPresetDays = 5;
    preset.m_strPresetCustomDays = "12";
    preset.m_strOUs = "Sales";
    fields = InitialReportTypeFields(preset);
    EXPECT_EQ(ReportTypeModeOf(preset), ReportTypeMode::Preset);
    EXPECT_EQ(ReportTypeSubtitle(preset), "Report for Password Expired Users is selected. Click Next to proceed.");
    for (int code = 0; code < kReportKindCount; ++code) {
        const ReportKindChoice& choice = fields.kinds[code];
        EXPECT_EQ(choice.checked, code == 3) << code;
        const ReportKindControls controls = ReportKindControlsOf(ReportTypeMode::Preset, choice);
        EXPECT_FALSE(controls.boxEnabled) << code;
        EXPECT_EQ(controls.listEnabled, code == 3) << code;
    }
    EXPECT_EQ(fields.Kind(ReportKind::Expired).customDays, "12");
    EXPECT_EQ(fields.ous, "Sales");

    // Preset kinds without a day window: only the box.
    preset.m_nReportType = 5;
    // The fields are a snapshot, so they are built again after the report type changes. The preset
    // day index is still 5 here, yet no list becomes enabled.
    fields = InitialReportTypeFields(preset);
    EXPECT_TRUE(fields.Kind(ReportKind::ChangeAtNextLogon).checked);
    for (ReportKind kind :
         {ReportKind::RecentLogonFailures, ReportKind::PasswordChanged, ReportKind::Expired, ReportKind::SoonToExpire})
        EXPECT_FALSE(ReportKindControlsOf(ReportTypeMode::Preset, fields.Kind(kind)).listEnabled);
}

// Takes a custom day count through the check and, if it passes, through ApplyReportTypeFields into
// the sheet's text. The fields are applied only after a passed check.
TEST(ScheduleWizardRules, CustomCountsAndTheReportTypeChecks)
{
    struct Case {
        QString custom;
        QString message;
        QString dayText;
    };
    // The limit is on the value, not the length: "000099999" has nine digits but is 99999 and
    // passes, while "100000" does not. Accepted text is stored as typed, with its leading zeros.
    // The 23-digit row is beyond any built-in integer type and must still give the "less than
    // 100000" message, not wrap round to a small number.
    const Case cases[] = {
        {"", "Please enter no. of days.", ""},
        {"0", "", "Custom 0"},
        {"007", "", "Custom 007"},
        {"99999", "", "Custom 99999"},
        {"000099999", "", "Custom 000099999"},
        {"100000", "Please enter day less than 100000", ""},
        {"99999999999999999999999", "Please enter day less than 100000", ""},
    };
    for (const Case& c : cases) {
        ReportTypeFields fields;
        // Checked, on the Custom row (index 5), with the count under test.
        fields.Kind(ReportKind::Expired) = {true, 5, c.custom};
        const PageCheck check = CheckReportTypeFields(fields);
        EXPECT_EQ(check.message, c.message) << c.custom.toStdString();
        if (!check.Passed()) {
            // The control's name ends in the kind's code, 3 for Expired, so the focus goes to the
            // box that holds the bad count.
            EXPECT_EQ(check.focus, "customDays3");
            continue;
        }
        ScheduleSheetValues sheet;
        sheet.m_strPasswordChangedDays = "15";  // an unchecked kind keeps its text
        ApplyReportTypeFields(fields, sheet);
        EXPECT_TRUE(sheet.m_bExpired);
        EXPECT_EQ(sheet.m_strExpiredDays, c.dayText);
        EXPECT_EQ(sheet.m_strPasswordChangedDays, "15");
    }
    // An unchecked kind's empty custom count is not checked; nothing chosen is.
    ReportTypeFields none;
    none.Kind(ReportKind::SoonToExpire).dayIndex = 5;
    EXPECT_EQ(CheckReportTypeFields(none).message, "Please select report you want to schedule.");
    // The custom checks come first, in the order of the four kinds.
    ReportTypeFields two;
    // Both counts are bad in different ways, so the message tells which was looked at first.
    // PasswordChanged has code 1 and SoonToExpire code 4; the lower code wins, whatever the order
    // of assignment here.
    two.Kind(ReportKind::SoonToExpire) = {true, 5, ""};
    two.Kind(ReportKind::PasswordChanged) = {true, 5, "100000"};
    EXPECT_EQ(CheckReportTypeFields(two).message, "Please enter day less than 100000");
}

// The picker's result holds the ticked names, the ticked DNs and the names left unticked. The
// function returns the text to show and updates the sheet's two lists, which must stay in step:
// name i belongs to DN i.
TEST(ScheduleWizardRules, OuPickerResults)
{
    ScheduleSheetValues sheet;
    sheet.m_arrOUNames = {"Old"};
    sheet.m_arrOUDNs = {"OU=Old"};
    // Nothing ticked: the text and the lists stay.
    EXPECT_EQ(ApplyOuPickerResult("Old", {}, sheet), "Old");
    EXPECT_EQ(sheet.m_arrOUNames, QStringList{"Old"});
    // Some ticked: their names joined; every one ticked: "All" with every OU kept.
    EXPECT_EQ(ApplyOuPickerResult("All", {{"Sales", "HR"}, {"OU=Sales", "OU=HR"}, {"IT"}}, sheet), "Sales;HR");
    EXPECT_EQ(sheet.m_arrOUDNs, (QStringList{"OU=Sales", "OU=HR"}));
    // The empty third list is what makes the text "All": nothing was left unticked. The same two
    // OUs with one unticked would give "Sales;IT".
    EXPECT_EQ(ApplyOuPickerResult("Sales", {{"Sales", "IT"}, {"OU=Sales", "OU=IT"}, {}}, sheet), "All");
    EXPECT_EQ(sheet.m_arrOUNames, (QStringList{"Sales", "IT"}));
}

// Cases that break several rules at once fix the order of the checks: forbidden characters,
// control characters, blank name, length in bytes, number of rows, formats. "a.b" has no rows and
// no format either, yet only the characters are reported.
TEST(ScheduleWizardRules, EntriesPageChecksInOrder)
{
    struct Case {
        QString name;
        int rows;
        bool csv;
        QString message;
        MessageKind kind;
    };
    const QString characters = "Schedule name can not contain any of the following Characters :\n  .\\/:*?<>|\"";
    // U+6F22 takes three bytes in UTF-8, so 100 of them make 300 bytes and are refused, while 85
    // make exactly 255 and get as far as the check for rows. Only forbidden characters give a
    // Plain message. The kind in the last row is not compared, because that row passes.
    const Case cases[] = {
        {"a.b", 0, false, characters, MessageKind::Plain},  // characters before anything else
        {"..", 1, true, characters, MessageKind::Plain},
        {"a/b", 1, true, characters, MessageKind::Plain},
        {"a\\b", 1, true, characters, MessageKind::Plain},
        {"a\tb", 1, true, "Schedule name can not contain control characters or the character `.", MessageKind::Error},
        {"   ", 1, true, "Please enter schedule account name.", MessageKind::Error},
        // Within 100 characters but over a file name's 255 bytes: refused before the rows are looked at.
        {QString(100, QChar(0x6F22)), 0, true, "Schedule name is too long.", MessageKind::Error},
        {QString(85, QChar(0x6F22)), 0, true, "Please add at least one schedule.", MessageKind::Error},
        {"Weekly", 0, true, "Please add at least one schedule.", MessageKind::Error},
        {"Weekly", 1, false, "Please select at least one report format.", MessageKind::Error},
        {"  Weekly ", 1, true, "", MessageKind::Error},
    };
    for (const Case& c : cases) {
        // Copies, because the check gets pointers and rewrites the texts in place.
        QString name = c.name;
        QString description = "  ";
        const PageCheck check = CheckEntriesPage(&name, &description, c.rows, c.csv, false, false);
        EXPECT_EQ(check.message, c.message) << c.name.toStdString();
        if (!check.Passed()) {
            EXPECT_EQ(check.kind, c.kind) << c.name.toStdString();
            continue;
        }
        // Only one row passes, so the results can be written out: "  Weekly " loses its outer
        // spaces, and a blank description is stored as "-".
        EXPECT_EQ(name, "Weekly");
        EXPECT_EQ(description, "-");
    }
    // Both a forbidden character and an overlong name send the focus back to the name field.
    for (QString name : {QString("bad?"), QString(100, QChar(0x6F22))}) {
        QString description;
        EXPECT_EQ(CheckEntriesPage(&name, &description, 1, true, false, false).focus, "scheduleName");
    }
}

// Order of the checks: recipients present, addresses valid, name not taken, name not too long. The
// stored line is filled only when all of them pass and stays empty otherwise.
TEST(ScheduleWizardRules, EmailPageChecksInOrder)
{
    // Exactly at the limit of 100 characters, and one over it below. The longer name is also in
    // the list of existing names, so it can fail in two ways.
    const QString hundred(100, QChar(u'n'));
    const QString longer(101, QChar(u'n'));
    struct Case {
        QString recipients;
        QString name;
        bool modify;
        QString message;
        QString stored;
    };
    // The 101-character name in capitals is reported as taken, not as too long, so the name
    // comparison ignores case and comes before the length. With modify set the name may exist
    // already, and the same name reaches the length check. An empty address in the middle (";;")
    // is refused, but a trailing semicolon is accepted and kept. A comma becomes a semicolon with
    // the space after it kept, and a run of line breaks becomes one semicolon.
    const Case cases[] = {
        {" \n ", "s", false, "Please enter receiver\u2019s email address.", ""},
        {"a@x.com;;b@x.com", "s", false, "Please enter valid email address.", ""},
        {"a@x.com, b@x.com", "Nightly", false, "An account with this name already exists. Please enter different name.",
         ""},
        {"a@x.com, b@x.com", "Nightly", true, "", "a@x.com; b@x.com"},
        {"a@x.com", longer.toUpper(), false, "An account with this name already exists. Please enter different name.",
         ""},
        {"a@x.com", longer, true, "Schedule name can not exeed 100 characters.", ""},
        {"a@x.com", hundred, false, "", "a@x.com"},
        {"a@x.com;", "s", false, "", "a@x.com;"},
        // Line breaks separate addresses; they never reach the stored line.
        {"a@x.com\r\nb@x.com\n\nc@x.com", "s", false, "", "a@x.com;b@x.com;c@x.com"},
        {"a@x.com\nnot an address", "s", false, "Please enter valid email address.", ""},
    };
    for (const Case& c : cases) {
        QString stored;
        const PageCheck check = CheckScheduleMail(c.recipients, c.name, c.modify, {"nightly", longer}, &stored);
        EXPECT_EQ(check.message, c.message) << c.recipients.toStdString() << " " << c.name.size();
        EXPECT_EQ(stored, c.stored) << c.recipients.toStdString();
    }
    // A mail subject is a single header line. "\r\n" counts as one break and gives one space, not
    // two; a lone "\n" or "\r" gives one as well.
    EXPECT_EQ(SubjectLine("Weekly\r\nreport\nfor\rall"), "Weekly report for all");
}

TEST(ScheduleWizardRules, MonthlyWarnings)
{
    // Days count from 1 and the array from 0, so day 31 sets index 30. A value outside 1 to 31
    // would write past the array. The months lambda does the same for 1 to 12.
    auto days = [](std::initializer_list<int> ticked) {
        std::array<bool, 31> out{};
        for (int day : ticked) out[day - 1] = true;
        return out;
    };
    auto months = [](std::initializer_list<int> ticked) {
        std::array<bool, 12> out{};
        for (int month : ticked) out[month - 1] = true;
        return out;
    };
    const QString warn31 = "The day of month to run is set to 31.This day is not valid for the months.";
    const QString warn30 = "The day of month to run is set to 30.This day is not valid for the months.";
    struct Case {
        std::array<bool, 31> days;
        QString months;
        std::array<bool, 12> ticked;
        QString warning;
    };
    // A warning appears only if none of the chosen months has the day: 31 with April and June
    // warns, but July in place of June is enough to silence it. February never warns for 29, a day
    // it has in leap years. With 30 and 31 both ticked only the warning for 31 is given, and a
    // valid day such as 1 does not suppress it.
    const Case cases[] = {
        {days({31}), "Apr,June", months({4, 6}), warn31},
        {days({31}), "Apr,Jul", months({4, 7}), ""},
        {days({31}), "every", months({}), ""},
        {days({30}), "Feb", months({2}), warn30},
        {days({30}), "Feb,Apr", months({2, 4}), ""},
        {days({29}), "Feb", months({2}), ""},
        {days({1, 30, 31}), "Feb", months({2}), warn31},
    };
    for (const Case& c : cases) {
        // The dialog's flags come from the month dialog's boxes, or from the
        // stored months when an entry is modified; both readings agree here.
        EXPECT_EQ(MonthlyDayWarning(c.days, c.months, MonthKindsOf(c.ticked)), c.warning) << c.months.toStdString();
        // Here the flags are derived from the month text instead of the ticked boxes. "every"
        // names no single month and must still give no warning.
        EXPECT_EQ(MonthlyDayWarning(c.days, c.months, MonthKindsOf(c.months)), c.warning) << c.months.toStdString();
    }
}

TEST(ScheduleWizardRules, PresetDatesAndSelectionAfterRemove)
{
    // A fixed date in place of the clock, so the fallback below is the same on every run.
    const QDate today(2026, 3, 2);
    // The day comes first: 5/3 is the 5th of March.
    EXPECT_EQ(PresetStartDate("5/3/2014", today), QDate(2014, 3, 5));
    // Each falls back to today: empty text, a day February does not have, letters, a thirteenth
    // month, and a year written with a leading zero.
    for (const char* bad : {"", "31/2/2014", "x/y/zzzz", "5/13/2014", "1/1/0999"})
        EXPECT_EQ(PresetStartDate(bad, today), today) << bad;
    // The selection moves to the row above the removed one, so removing row 3 selects row 2. Row 0
    // has none above it, and the index stays at 0 instead of becoming -1.
    EXPECT_EQ(SelectionAfterRemove(0), 0);
    EXPECT_EQ(SelectionAfterRemove(3), 2);
}

}  // namespace
}  // namespace ok::console
