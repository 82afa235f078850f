// The plain decisions of the domain area: field checks, splitter numbers,
// the wheel rule, the navigation table, the account step and the domain list.
#include <gtest/gtest.h>

#include "DomainTestKit.h"
#include "OstrikKestrana/core/ConnectionFields.h"
#include "OstrikKestrana/domains/DomainAccountCheck.h"
#include "OstrikKestrana/domains/COstrikKestranaView.h"
#include "OstrikKestrana/domains/DomainPageTable.h"
#include "OstrikKestrana/domains/NavigationTable.h"
#include "OstrikKestrana/controls/PageWheel.h"
#include "OstrikKestrana/domains/SplitterRules.h"
#include "common/settingsfiles/AdsSettingFile.h"

#include <QDir>
#include <QScrollBar>

namespace ok::console {
namespace {

using E = ConnectionFieldError;

// Pins down the decisions of the domain area that need no window: which field error is reported
// first, how far the splitter may go, how wheel turns become lines and which page a command or
// table row stands for. These are checked with tables of inputs and expected results. The tests at
// the end use a temporary data folder and a fake directory, because testing an account and listing
// the domains start from settings files: the folder name leads to the file, and the file supplies
// user, password and server for the bind.
TEST(ConnectionFieldChecks, FirstFailingCheckInOrder)
{
    struct Case {
        const char* domain;
        const char* user;
        const char* password;
        E expected;
    };
    const Case cases[] = {
        {"", "", "", E::EmptyDomain},
        {"   ", "SALES\\admin", "pw", E::EmptyDomain},
        {"sales", "  ", "pw", E::EmptyUser},
        {"sales", "admin", "", E::UserFormat},  // the form is checked before the password
        {"sales", "SALES\\admin", "", E::EmptyPassword},
        {"sales", "admin@sales.example.com", "pw", E::None},
        {"sales", "SALES\\admin", " \t ", E::EmptyPassword},  // blanks alone are no password
        {"sales", "SALES\\admin", " pw ", E::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckConnectionFields(TrimConnectionFields(c.domain, c.user, c.password)), c.expected)
            << c.domain << "|" << c.user << "|" << c.password;
    }
    EXPECT_EQ(ConnectionFieldMessage(E::EmptyDomain), "Please enter domain name.");
    EXPECT_EQ(ConnectionFieldMessage(E::EmptyUser), "Please enter user name.");
    EXPECT_TRUE(ConnectionFieldMessage(E::UserFormat).startsWith("Please enter user name in given format.\n("));
    EXPECT_EQ(ConnectionFieldMessage(E::EmptyPassword), "Please enter password.");
}

TEST(ConnectionFieldChecks, DomainAndUserAreTrimmedThePasswordNever)
{
    // Tabs count as blanks too, as the one after the user name shows.
    const ConnectionFields f = TrimConnectionFields("  sales ", " SALES\\admin\t", "  pass word  ");
    EXPECT_EQ(f.domain, "sales");
    EXPECT_EQ(f.user, "SALES\\admin");
    EXPECT_EQ(f.password, "  pass word  ");
    // The error text brings its own leading blank, so the quoted name is joined to it directly.
    // Without a failure argument there is no second line.
    EXPECT_EQ(ConnectionFailureMessage("sales", " Invalid credential !"), "\"sales\" Invalid credential !");
}

TEST(SplitterRules, ReleasePositions)
{
    struct Case {
        int x, width, expected;
    };
    const Case cases[] = {
        {150, 1000, 200}, {189, 1000, 200}, {190, 1000, 190}, {195, 1000, 195},
        {350, 1000, 350}, {400, 1000, 350}, {300, 250, 240},  // kept 10 from the right edge
        {300, 15, 10},                                        // a client too narrow: the left bound wins
    };
    // At width 1000 a release at 189 snaps out to 200, while 190 stays; beyond 350 it is held at
    // 350. In a client of 250 the limit is 250 - 10 = 240. At width 15 that would be 5, so the
    // left bound of 10 is used.
    for (const Case& c : cases) {
        EXPECT_EQ(SplitterReleasePosition(c.x, c.width), c.expected) << c.x << " in " << c.width;
    }
    // Tracking covers 190 to 350, both ends included, the same range a release leaves unchanged in
    // a wide client.
    EXPECT_FALSE(SplitterTracks(189));
    EXPECT_TRUE(SplitterTracks(190));
    EXPECT_TRUE(SplitterTracks(350));
    EXPECT_FALSE(SplitterTracks(351));
}

TEST(SplitterRules, StoredWidthIsRestoredWithinWhatADragCanMake)
{
    // Nothing stored and text that is not a number both give the default width.
    EXPECT_EQ(InitialLeftWidth(""), 325);
    EXPECT_EQ(InitialLeftWidth("wide"), 325);
    EXPECT_EQ(InitialLeftWidth("250"), 250);
    // The limits are 198 and 348, each 2 less than the outer release positions 200 and 350.
    EXPECT_EQ(InitialLeftWidth("5"), 198);
    EXPECT_EQ(InitialLeftWidth("-40"), 198);
    EXPECT_EQ(InitialLeftWidth("9000"), 348);
}

TEST(WheelRule, OneLinePerWholeNotchAndNothingPastTheEnds)
{
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 10);
    bar.setSingleStep(1);
    bar.setValue(5);
    WheelLineScroller wheel;
    // A notch is 120 units. Negative turns scroll down, and the return value is the number of
    // lines moved, positive for down.
    EXPECT_EQ(wheel.Scroll(&bar, -120), 1);
    EXPECT_EQ(bar.value(), 6);
    // A touchpad's small steps: one line once they make a notch, not one each.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(wheel.Scroll(&bar, -20), 0);
    // The sixth step completes the notch: 6 x 20 = 120.
    EXPECT_EQ(wheel.Scroll(&bar, -20), 1);
    EXPECT_EQ(bar.value(), 7);
    // A turn the other way starts afresh.
    EXPECT_EQ(wheel.Scroll(&bar, -60), 0);
    // The half notch left over from the turn down is dropped. Were it kept, 120 - 60 would be less
    // than a notch and nothing would move.
    EXPECT_EQ(wheel.Scroll(&bar, 120), -1);
    EXPECT_EQ(bar.value(), 6);

    bar.setValue(0);
    // Two whole notches, but the bar is already at its start: the result counts lines really
    // moved, not lines asked for.
    EXPECT_EQ(wheel.Scroll(&bar, 240), 0);
    EXPECT_EQ(bar.value(), 0);
    bar.setValue(10);
    EXPECT_EQ(wheel.Scroll(&bar, -120), 0);
    EXPECT_EQ(bar.value(), 10);
    QScrollBar flat(Qt::Vertical);
    // A bar with an empty range has nowhere to go, and a null bar is accepted and moves nothing.
    flat.setRange(0, 0);
    EXPECT_EQ(wheel.Scroll(&flat, -120), 0);
    EXPECT_EQ(wheel.Scroll(nullptr, -120), 0);
}

TEST(NavigationTable, EveryCommandShowsItsPage)
{
    // Command numbers and page indexes do not run in parallel (115 is page 9, 111 is page 6, 666
    // is page 10), so the pairs are spelled out one by one.
    const std::pair<int, int> commands[] = {{110, 0},  {116, 1}, {117, 2}, {118, 3}, {119, 4}, {120, 5},
                                            {666, 10}, {115, 9}, {112, 7}, {111, 6}, {113, 8}};
    for (const auto& [command, page] : commands) EXPECT_EQ(PageOfCommand(command), page) << command;
    // 114 lies between valid commands but has no page; it gives no value, not some default page.
    EXPECT_EQ(PageOfCommand(114), std::nullopt);
    EXPECT_EQ(PageOfCommand(0), std::nullopt);

    ASSERT_EQ(NavigationGroups().size(), 2u);
    EXPECT_EQ(NavigationPaneCaption(), "Reports and Settings");
    EXPECT_EQ(NavigationGroups()[0].caption, "Reports");
    EXPECT_EQ(NavigationGroups()[1].caption, "Settings");
    QStringList texts;
    for (const auto& group : NavigationGroups()) {
        // Entries with empty text are collected as well. They show up as doubled bars in the
        // joined string, so their number and place are checked along with the captions.
        for (const auto& entry : group.entries) texts << entry.text;
    }
    EXPECT_EQ(texts.join('|'),
              "|Dashboard||Soon to Expire Users||Users whose Password Never Expires||Users with Expired Password||"
              "Recent Logon Failures||Password Change Reports||\"Change Password at Next Logon\"Users|||"
              "|Domain Configuration||Email Configuration||Alert Configuration||Schedule Reports||");
}

// Walks the page table once, collects captions and template numbers, and checks on the way that
// each row is loaded in the manner its index calls for.
TEST(PageTable, CaptionsOfEveryIndexAndOnePlaceholder)
{
    const std::map<int, QString> captions = {
        {0, "Dashboard"},
        {1, "Soon to Expire Users"},
        {2, "Users whose Password Never Expires"},
        {3, "Users with Expired Password"},
        {4, "Recent Logon Failures"},
        {5, "Password Change Reports"},
        {6, "Alert Configuration"},
        {7, "Email Configuration"},
        {8, "Schedule Reports"},
        {9, "Domain Configuration"},
        {10, "\"Change Password at Next Logon\"Users"},
    };
    std::map<int, QString> found;
    QList<int> templates;
    int placeholders = 0;
    for (const DomainPageEntry& entry : DomainPageTable()) {
        templates << entry.templateId;
        if (entry.index == kNoPage) {
            ++placeholders;
            EXPECT_EQ(entry.templateId, 318);
        } else {
            // emplace reports false for an index that is already there, so a page listed twice
            // fails here.
            EXPECT_TRUE(found.emplace(entry.index, entry.caption).second) << entry.index;
        }
        // Pages 6 to 8 are reloaded after they are shown, page 9 enters page mode before it is
        // shown, and the remaining rows, the placeholder included, need no loading.
        const PageLoad expected = entry.index >= 6 && entry.index <= 8 ? PageLoad::ReloadAfterShow
                                  : entry.index == 9                   ? PageLoad::PageModeBeforeShow
                                                                       : PageLoad::None;
        EXPECT_EQ(entry.load, expected) << entry.index;
        // Each page offers what the container calls on it.
        if (entry.index == kPageDashboard) {
            // The row must bring the function its page needs; the same goes for load and
            // loadConnection below.
            EXPECT_NE(entry.type.setDomain, nullptr);
        }
        if (expected == PageLoad::ReloadAfterShow) {
            EXPECT_NE(entry.type.load, nullptr) << entry.index;
        }
        if (expected == PageLoad::PageModeBeforeShow) {
            EXPECT_NE(entry.type.loadConnection, nullptr);
        }
    }
    EXPECT_EQ(found, captions);
    EXPECT_EQ(placeholders, 1);
    // The order of the rows matters here: the placeholder 318 stands fourth, between 316 and 317.
    EXPECT_EQ(templates, QList<int>({314, 315, 316, 318, 317, 319, 332, 333, 378, 334, 335, 336}));
}

// Each test gets a new bed, so stored domains and recorded account tests do not carry over.
class AccountStep : public ::testing::Test {
protected:
    test::DomainTestBed bed;
};

TEST_F(AccountStep, ReadsTheSettingsAndTestsTheAccountWithThem)
{
    ASSERT_TRUE(bed.AddDomain("sales", "SALES\\admin", "Secret1!", "dc1"));
    bed.directory.goodPassword = "Secret1!";
    // The name is passed with trailing blanks; they are removed before the folder is looked up and
    // before the name is returned.
    const DomainAccountResult pass = TestDomainAccount(bed.Services(), "SALES     ");
    EXPECT_TRUE(pass.ok);
    EXPECT_EQ(pass.domain, "SALES");
    ASSERT_EQ(bed.directory.WindowChecks().size(), 1);
    EXPECT_EQ(bed.directory.WindowChecks()[0].user, "SALES\\admin");
    EXPECT_EQ(bed.directory.WindowChecks()[0].password, "Secret1!");
    // The bind goes to the server stored in the file, not to the domain name.
    EXPECT_EQ(bed.directory.WindowChecks()[0].server, "dc1");

    // The stored password no longer matches, so the same call now fails with the directory's error
    // behind the quoted domain.
    bed.directory.goodPassword = "other";
    const DomainAccountResult fail = TestDomainAccount(bed.Services(), "SALES");
    EXPECT_FALSE(fail.ok);
    EXPECT_EQ(fail.Message(), "\"SALES\" Invalid credential !");
}

TEST_F(AccountStep, NoSettingsOrNoDomainFailsWithoutAnyBind)
{
    ASSERT_TRUE(bed.AddDomain("sales"));
    // An AdsSettingFile planted in info/ itself must not be read for an empty domain.
    ASSERT_TRUE(QDir(bed.DataRoot()).mkpath("info/AdsSetting"));
    // With an empty name the path would shrink to exactly this file, so it exists here to make a
    // missing check visible.
    ASSERT_TRUE(WriteAdsSettingFile(QDir(bed.DataRoot()).filePath("info/AdsSetting/AdsSettingFile"),
                                    {"ROGUE", "x\\y", "pw", "rogue"}));
    // "sales/../sales" leads to a folder that does have settings, so it must be refused for its
    // form and not because a file is missing.
    for (const QString& active : {QString(), QStringLiteral("   "), QStringLiteral("MISSING"), QStringLiteral(".."),
                                  QStringLiteral("sales/../sales")}) {
        const DomainAccountResult result = TestDomainAccount(bed.Services(), active);
        EXPECT_FALSE(result.ok) << active.toStdString();
        // The name is quoted trimmed, so three blanks give the same message as an empty name.
        EXPECT_EQ(result.Message(), "\"" + active.trimmed() + "\"" + kSettingsUnreadableError);
    }
    // Covers all five names: without readable settings there is no account to test.
    EXPECT_TRUE(bed.directory.WindowChecks().isEmpty());
}

TEST_F(AccountStep, DomainListHasOneEntryPerReadableFolderSortedIgnoringCase)
{
    ASSERT_TRUE(bed.AddDomain("sales"));
    ASSERT_TRUE(bed.AddDomain("Accounts"));
    ASSERT_TRUE(bed.AddDomain("beta"));
    const QDir info(QDir(bed.DataRoot()).filePath("info"));
    // A second file in AdsSetting does not make a second tab.
    ASSERT_TRUE(WriteAdsSettingFile(info.filePath("beta/AdsSetting/copy"), {"SALES", "u\\x", "pw", "s"}));
    // A hand-edited line 1 naming another domain: the label follows the folder.
    ASSERT_TRUE(WriteAdsSettingFile(info.filePath("Accounts/AdsSetting/AdsSettingFile"), {"SALES", "u\\x", "p", "s"}));
    // A folder without settings gets no tab.
    ASSERT_TRUE(info.mkpath("empty/AdsSetting"));
    // Only the data folder is passed in; the list is built from the folders under info.
    const QList<DomainListEntry> list = LoadDomainList(bed.DataRoot());
    QStringList seen;
    // Pairs folder and label, as the two differ: the folder keeps its spelling, the label is in
    // capitals.
    for (const DomainListEntry& entry : list) seen << entry.folder + "=" + entry.name;
    // "Accounts" stays ACCOUNTS although its file now says SALES, "beta" appears once despite its
    // second file, and "empty" is left out.
    EXPECT_EQ(seen, QStringList({"Accounts=ACCOUNTS", "beta=BETA", "sales=SALES"}));
    // A data folder that does not exist gives an empty list.
    EXPECT_TRUE(LoadDomainList(bed.data.FilePath("nothing-here")).isEmpty());
}

}  // namespace
}  // namespace ok::console
