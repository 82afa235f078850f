// The decisions of the report pages without widgets: day counts and their
// checks, the six filters at the edges of their windows, the cells of a row
// and the format of a chosen save name.

#include "OstrikKestrana/reports/ReportRules.h"

#include <gtest/gtest.h>

namespace ok::console {
namespace {

// The fixed "now" that the rules are asked about. PassesReportFilter takes the time as an
// argument, so a case can sit exactly on the edge of a window, whatever day the tests run on. It
// has no milliseconds; the test that needs them adds 500.
const QDateTime kNow(QDate(2026, 12, 17), QTime(12, 0, 0));

// Sets the expiry time and its text apart, because the filters look at both. The default "set" is
// a marker meaning "write the text from the time"; any other text is stored as given, the empty
// one too. Expiring(kNow.addSecs(day), "") is thus a user with an expiry tomorrow and no text for
// it.
CSelDomainUsersInfo Expiring(const QDateTime& expiry, const QString& text = QStringLiteral("set"))
{
    CSelDomainUsersInfo user;
    user.m_strName = QStringLiteral("u");
    user.m_tPasswordExpiry = expiry;
    user.m_strPasswordExpiry =
        text == QLatin1String("set") ? expiry.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")) : text;
    return user;
}

// The text is one constant for any valid time, so it only tells that there was a failure; how long
// ago it was comes from the time alone. An invalid time leaves both empty, as for a user without a
// failed logon.
CSelDomainUsersInfo BadPassword(const QDateTime& when)
{
    CSelDomainUsersInfo user;
    user.m_tBadPasswordTime = when;
    user.m_strBadPasswordTime = when.isValid() ? QStringLiteral("12/10/2026 10:00:00") : QString();
    return user;
}

// Puts the day count in directly, so no clock takes part. The count -1 is used in two ways, and
// the text separates them: with an empty lastSet the password was never set, with a date it was
// set in the future.
CSelDomainUsersInfo ChangedDaysAgo(int days, const QString& lastSet = QStringLiteral("12/10/2026 10:00:00"))
{
    CSelDomainUsersInfo user;
    user.m_nDaysSinceSet = days;
    user.m_strPasswordLastSet = lastSet;
    return user;
}

// One row of the filter table. The choice is kept as the page would hold it and goes through
// DayCount in the loop, so a row covers the conversion and the filter together.
struct FilterCase {
    const char* what;
    ReportKind kind;
    CSelDomainUsersInfo user;
    DayChoice choice;
    bool listed;
};

// The day windows are open at the far end: with N = 7, 6 days 23 hours is listed and exactly 7
// days is not. "All Days" lifts only that far limit; the direction still counts, so an expiry an
// hour ago is not "soon" even then.
TEST(ReportRules, FiltersAtTheEdgesOfTheirWindows)
{
    const DayChoice seven{QStringLiteral("7 Days"), {}};
    const DayChoice all{QStringLiteral("All Days"), {}};
    // Two ways to a count of 0: a typed "0", and no item chosen at all. Both leave the expiry
    // windows empty.
    const DayChoice zero{QStringLiteral("Custom"), QStringLiteral("0")};
    const DayChoice none{QString(), {}};
    // Seconds, since addSecs takes them. 6 * day + 23 * hour is 601,200, one hour short of the
    // 604,800 seconds that make 7 days.
    const qint64 hour = 3600;
    const qint64 day = 24 * hour;
    // Only the flag is set. Its row uses the choice without an item, a count of 0, and is still
    // listed: this report does not look at the days.
    CSelDomainUsersInfo mustChange;
    mustChange.m_bMustChangePassword = true;

    // Rows are built so that one property decides. "Never Expired" and the empty text come with an
    // expiry one day ahead under "All Days", which would be listed by its time, so only the text
    // can keep them out; "no expiry time" is the reverse. On the changed page the test is days <
    // N: 6 < 7 is in, 7 < 7 is out, 0 < 0 is out, and -1 < 0 is in.
    const std::vector<FilterCase> cases{
        {"soon: 6d23h ahead", ReportKind::SoonToExpire, Expiring(kNow.addSecs(6 * day + 23 * hour)), seven, true},
        {"soon: exactly 7d ahead", ReportKind::SoonToExpire, Expiring(kNow.addSecs(7 * day)), seven, false},
        {"soon: one second past", ReportKind::SoonToExpire, Expiring(kNow.addSecs(-1)), seven, false},
        {"soon: never expires", ReportKind::SoonToExpire, Expiring(kNow.addSecs(day), "Never Expired"), all, false},
        {"soon: no expiry text", ReportKind::SoonToExpire, Expiring(kNow.addSecs(day), ""), all, false},
        {"soon: N = 0", ReportKind::SoonToExpire, Expiring(kNow.addSecs(hour)), zero, false},
        {"soon: no item chosen", ReportKind::SoonToExpire, Expiring(kNow.addSecs(hour)), none, false},
        {"soon: all days, far ahead", ReportKind::SoonToExpire, Expiring(kNow.addSecs(400 * day)), all, true},
        {"soon: all days, past", ReportKind::SoonToExpire, Expiring(kNow.addSecs(-hour)), all, false},
        {"soon: no expiry time", ReportKind::SoonToExpire, Expiring(QDateTime(), "01/01/2027 00:00:00"), all, false},
        {"expired: 6d23h ago", ReportKind::Expired, Expiring(kNow.addSecs(-(6 * day + 23 * hour))), seven, true},
        {"expired: exactly 7d ago", ReportKind::Expired, Expiring(kNow.addSecs(-7 * day)), seven, false},
        {"expired: not yet", ReportKind::Expired, Expiring(kNow.addSecs(hour)), seven, false},
        {"expired: N = 0", ReportKind::Expired, Expiring(kNow.addSecs(-hour)), zero, false},
        {"expired: all days", ReportKind::Expired, Expiring(kNow.addSecs(-400 * day)), all, true},
        {"expired: never expires", ReportKind::Expired, Expiring(kNow.addSecs(-hour), "Never Expired"), all, false},
        {"failure: 6 days ago", ReportKind::RecentLogonFailures, BadPassword(kNow.addSecs(-6 * day)), seven, true},
        {"failure: 8 days ago", ReportKind::RecentLogonFailures, BadPassword(kNow.addSecs(-8 * day)), seven, false},
        {"failure: none", ReportKind::RecentLogonFailures, BadPassword(QDateTime()), all, false},
        {"failure: all days", ReportKind::RecentLogonFailures, BadPassword(kNow.addSecs(-400 * day)), all, true},
        {"never: exact text", ReportKind::NeverExpires, Expiring(QDateTime(), "Never Expired"), none, true},
        {"never: other case", ReportKind::NeverExpires, Expiring(QDateTime(), "never expired"), none, false},
        {"must change", ReportKind::ChangeAtNextLogon, mustChange, none, true},
        {"must change: no", ReportKind::ChangeAtNextLogon, ChangedDaysAgo(3), none, false},
        {"changed: 6 days", ReportKind::PasswordChanged, ChangedDaysAgo(6), seven, true},
        {"changed: 7 days", ReportKind::PasswordChanged, ChangedDaysAgo(7), seven, false},
        {"changed: never set", ReportKind::PasswordChanged, ChangedDaysAgo(-1, ""), all, false},
        {"changed: N = 0, today", ReportKind::PasswordChanged, ChangedDaysAgo(0), zero, false},
        {"changed: N = 0, set in the future", ReportKind::PasswordChanged, ChangedDaysAgo(-1), zero, true},
        {"changed: all days", ReportKind::PasswordChanged, ChangedDaysAgo(5000), all, true},
    };
    for (const FilterCase& c : cases) {
        // EXPECT rather than ASSERT, so one wrong row does not hide the others; the row's text
        // says which one it was.
        EXPECT_EQ(PassesReportFilter(c.kind, c.user, kNow, DayCount(c.choice)), c.listed) << c.what;
    }
}

// Times are compared in whole seconds. With the expiry at 12:00:00 and the clock at 12:00:00.500,
// a comparison in milliseconds would call the password expired half a second ago. One second to
// either side puts the user in exactly one of the two reports.
TEST(ReportRules, AnExpiryInTheCurrentSecondIsNeitherExpiredNorSoonToExpire)
{
    // The clock has milliseconds, directory times none.
    const QDateTime now = kNow.addMSecs(500);
    // Both kinds of choice, because "All Days" has no far limit: there the exclusion of the
    // current second has to come from the near edge alone.
    for (const DayChoice& choice :
         {DayChoice{QStringLiteral("7 Days"), {}}, DayChoice{QStringLiteral("All Days"), {}}}) {
        const auto days = DayCount(choice);
        EXPECT_FALSE(PassesReportFilter(ReportKind::Expired, Expiring(kNow), now, days)) << choice.days.toStdString();
        EXPECT_FALSE(PassesReportFilter(ReportKind::SoonToExpire, Expiring(kNow), now, days));
        EXPECT_TRUE(PassesReportFilter(ReportKind::Expired, Expiring(kNow.addSecs(-1)), now, days));
        EXPECT_TRUE(PassesReportFilter(ReportKind::SoonToExpire, Expiring(kNow.addSecs(1)), now, days));
    }
}

// DayCount turns the chosen item into a number, and CheckDayChoice decides beforehand whether the
// page may go on: it returns the message to show, or an empty string when the choice is fine.
TEST(ReportRules, DayCountsAndTheChecksBeforeAGeneration)
{
    EXPECT_EQ(DayCount({QStringLiteral("1 Day"), {}}), 1);
    EXPECT_EQ(DayCount({QStringLiteral("30 Days"), {}}), 30);
    // No limit is nullopt, not a large number, so callers have to treat it apart from a count.
    EXPECT_EQ(DayCount({QStringLiteral("All Days"), {}}), std::nullopt);
    EXPECT_EQ(DayCount({QStringLiteral("Custom"), QStringLiteral("45")}), 45);
    // Without a chosen item the typed text is ignored: the result is 0, not 45 and not "no limit".
    EXPECT_EQ(DayCount({QString(), QStringLiteral("45")}), 0);

    // The descriptions carry each page's own wording. The same refusal ends in "100000" on one
    // page and in "100000 ." on the other, and the texts are compared to the letter.
    const ReportPageDescription& soon = ReportPageDescriptionOf(ReportKind::SoonToExpire);
    const ReportPageDescription& expired = ReportPageDescriptionOf(ReportKind::Expired);
    const QString custom = QStringLiteral("Custom");
    EXPECT_EQ(CheckDayChoice(soon, {custom, {}}), "Please enter the no. of days.");
    EXPECT_EQ(CheckDayChoice(soon, {custom, QStringLiteral("100000")}), "Please enter day less than 100000");
    EXPECT_EQ(CheckDayChoice(expired, {custom, QStringLiteral("100000")}), "Please enter day less than 100000 .");
    // Twenty digits do not fit a 64-bit integer. Such a count must be refused as too large, not
    // slip through as a failed conversion that yields 0.
    EXPECT_EQ(CheckDayChoice(soon, {custom, QStringLiteral("99999999999999999999")}),
              "Please enter day less than 100000");
    // The highest count accepted; 100000 is the first one refused.
    EXPECT_EQ(CheckDayChoice(soon, {custom, QStringLiteral("99999")}), "");
    // Zero passes the check although the expiry filters then list nobody: the check looks for a
    // missing or too large count, not for a useful one.
    EXPECT_EQ(CheckDayChoice(soon, {custom, QStringLiteral("0")}), "");
    EXPECT_EQ(CheckDayChoice(soon, {QStringLiteral("7 Days"), {}}), "");
    // An empty custom count is refused only where the page has a day choice. This page has none,
    // so the same input passes.
    EXPECT_EQ(CheckDayChoice(ReportPageDescriptionOf(ReportKind::NeverExpires), {custom, {}}), "");
}

// The order of the cells belongs to the page description, so the same value sits at different
// positions: the days since the last change are cell 5 on the recent-failure page and cell 4 on
// the never-expires page. The tests address cells by position, so a new column shifts the numbers
// here.
TEST(ReportRules, CellsOfARow)
{
    CSelDomainUsersInfo must;
    must.m_strName = QStringLiteral("anna");
    must.m_strDN = QStringLiteral("CN=anna,OU=Sales,DC=x");
    must.m_strBadPasswordTime = QStringLiteral("12/16/2026 08:00:00");
    // The flag overrides what the row would otherwise say: cells 4 and 6 get the "must change"
    // text and the day cell becomes "N/A". The empty mail is replaced by a notice as well.
    must.m_bMustChangePassword = true;
    EXPECT_EQ(ReportRowCells(ReportPageDescriptionOf(ReportKind::RecentLogonFailures), must),
              (QList<ReportCell>{QStringLiteral("anna"), QStringLiteral("CN=anna,OU=Sales,DC=x"),
                                 QStringLiteral("mail address not specified !"), QStringLiteral("12/16/2026 08:00:00"),
                                 QStringLiteral("Must Change at Next Logon"), QStringLiteral("N/A"),
                                 QStringLiteral("Must Change at Next Logon")}));

    CSelDomainUsersInfo set = ChangedDaysAgo(12);
    set.m_strMail = QStringLiteral("b@x.lan");
    set.m_strPasswordExpiry = QStringLiteral("01/10/2027 10:00:00");
    // The one number cell: days on the recent-failure page; text elsewhere.
    EXPECT_EQ(ReportRowCells(ReportPageDescriptionOf(ReportKind::RecentLogonFailures), set).at(5),
              ReportCell(qint64(12)));
    EXPECT_EQ(ReportRowCells(ReportPageDescriptionOf(ReportKind::NeverExpires), set).at(4),
              ReportCell(QStringLiteral("12")));
    // Zero days reads "Today" on both pages. The day cell of the recent-failure page can therefore
    // hold a number or a text, and whoever reads or sorts it has to expect both.
    EXPECT_EQ(ReportRowCells(ReportPageDescriptionOf(ReportKind::PasswordChanged), ChangedDaysAgo(0)).at(4),
              ReportCell(QStringLiteral("Today")));
    EXPECT_EQ(ReportRowCells(ReportPageDescriptionOf(ReportKind::RecentLogonFailures), ChangedDaysAgo(0)).at(5),
              ReportCell(QStringLiteral("Today")));
    EXPECT_EQ(ReportRowCells(ReportPageDescriptionOf(ReportKind::ChangeAtNextLogon), must).at(3),
              ReportCell(QStringLiteral("Must Change at Next Logon")));
    // Soon to expire and expired: last set before the mail, the expired page's shorter missing-mail text.
    const QList<ReportCell> expired = ReportRowCells(ReportPageDescriptionOf(ReportKind::Expired), ChangedDaysAgo(3));
    EXPECT_EQ(expired.at(2), ReportCell(QStringLiteral("12/10/2026 10:00:00")));
    EXPECT_EQ(expired.at(3), ReportCell(QStringLiteral("mail address not specified")));
    // A user with a mail address gets it unchanged; the notice is only for an empty one.
    EXPECT_EQ(ReportRowCells(ReportPageDescriptionOf(ReportKind::SoonToExpire), set).at(3),
              ReportCell(QStringLiteral("b@x.lan")));
}

// A known extension in the typed name decides the format, in any case and against the chosen type,
// and the path stays as typed. A name without an extension takes the chosen type and gets its
// extension in lower case. Any other extension gives no target.
TEST(ReportRules, SaveFormatByExtensionIgnoringCaseOrByTheChosenType)
{
    const QString csv = QStringLiteral("CSV(*.csv)");
    const QString pdf = QStringLiteral("PDF(*.pdf)");
    // "written" is the path expected in the target; it is compared only when there is one, so the
    // refused rows leave it empty.
    struct Case {
        QString path, filter;
        std::optional<ReportFileFormat> format;
        QString written;
    };
    // In "/t/v1.2/r" the dot belongs to the folder. The extension has to be looked for in the file
    // name alone, otherwise "2/r" would count as an unknown extension and the name would be
    // refused. "htm" is refused too: it is not taken as a short form of html.
    const std::vector<Case> cases{
        {"/t/r.PDF", csv, ReportFileFormat::Pdf, "/t/r.PDF"},
        {"/t/r.Html", csv, ReportFileFormat::Html, "/t/r.Html"},
        {"/t/r.CSV", pdf, ReportFileFormat::Csv, "/t/r.CSV"},
        {"/t/r", pdf, ReportFileFormat::Pdf, "/t/r.pdf"},
        {"/t/v1.2/r", QStringLiteral("HTML(*.html)"), ReportFileFormat::Html, "/t/v1.2/r.html"},
        {"/t/r.txt", csv, std::nullopt, ""},
        {"/t/r.htm", csv, std::nullopt, ""},
        {"", csv, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const std::optional<SaveTarget> target = SaveTargetFor(c.path, c.filter);
        // Has to stop the test on a mismatch: the block below reads *c.format once there is a
        // target, which is valid only if both are present or both absent.
        ASSERT_EQ(target.has_value(), c.format.has_value()) << c.path.toStdString();
        if (target) {
            EXPECT_EQ(target->format, *c.format) << c.path.toStdString();
            EXPECT_EQ(target->path, c.written);
        }
    }
}

}  // namespace
}  // namespace ok::console
