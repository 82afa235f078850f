/*
 * Keeps one fixed table of the six password reports and answers look-ups on it. The table is built
 * on the first call of ReportKindsInFileOrder, and the look-ups by kind, by title and by scheduler
 * order all read it through that call. A kind is turned into a table position by search, since the
 * enumerator codes, the file order and the scheduler's order are three different numberings.
 * Look-ups from a plain code or a title return an empty optional when nothing matches.
 */
#include "common/reportdocs/ReportKinds.h"

#include <initializer_list>
#include <utility>

namespace ok {

namespace {

// Marks a column whose cells hold directory text (name, distinguished name, mail).
constexpr bool kDirectoryText = true;

struct ColumnSpec {
    const char* title;
    int width;
    // Left out for dates and day counts, which makes it false. When true, the CSV export puts an
    // apostrophe before a cell such as =1+1, so that it is written as '=1+1.
    bool directoryText = false;
};

QList<ReportColumn> Columns(std::initializer_list<ColumnSpec> list)
{
    QList<ReportColumn> columns;
    for (const ColumnSpec& spec : list)
        columns.append(ReportColumn{QString::fromLatin1(spec.title), spec.width, spec.directoryText});
    return columns;
}

}  // namespace

const std::array<ReportKindInfo, kReportKindCount>& ReportKindsInFileOrder()
{
    // Column sets that two kinds share.
    static const QList<ReportColumn> schedulerDaysSince = Columns({{"Name", 100, kDirectoryText},
                                                                   {"OU Name", 100, kDirectoryText},
                                                                   {"Email Address", 100, kDirectoryText},
                                                                   {"Password Last Set", 100},
                                                                   {"Days Since Password Set", 100}});
    static const QList<ReportColumn> schedulerExpiry = Columns({{"Name", 100, kDirectoryText},
                                                                {"OU Name", 100, kDirectoryText},
                                                                {"Email Address", 100, kDirectoryText},
                                                                {"Password Last Set", 100},
                                                                {"Password Expiry Date", 100}});
    static const QList<ReportColumn> consoleDaysSince = Columns({{"Name", 200, kDirectoryText},
                                                                 {"OU Name", 250, kDirectoryText},
                                                                 {"Email Address", 200, kDirectoryText},
                                                                 {"Password Last Set", 220},
                                                                 {"Days Since Password Set", 240}});
    // The email address is fourth here but third in schedulerExpiry. The exports pair cells with
    // columns by index, so rows for this grid must be filled in this order for the directory-text
    // flag to fall on the address.
    static const QList<ReportColumn> consoleExpiry = Columns({{"Name", 200, kDirectoryText},
                                                              {"OU Name", 250, kDirectoryText},
                                                              {"Password Last Set", 220},
                                                              {"Email Address", 220, kDirectoryText},
                                                              {"Password Expiry Date", 240}});
    // This text is kept apart from the column lists, so a change to the order in
    // schedulerDaysSince has to be made here too.
    static const QString csvDaysSince =
        QStringLiteral("NAME\tOU NAME\tEMAIL ADDRESS\tPASSWORD LAST SET\tDAYS SINCE PASSWORD SET \n");
    static const QString csvExpiry =
        QStringLiteral("NAME\tOU NAME\tEMAIL ADDRESS\tPASSWORD LAST SET\tPASSWORD EXPIRY DATE \n");

    // Initialised after the shared lists above, which it copies. An entry's position is its file
    // order, so moving one changes what FileOrderIndex returns; the scheduler's order follows the
    // number after the day-line flag instead.
    static const std::array<ReportKindInfo, kReportKindCount> table = {{
        {ReportKind::RecentLogonFailures, QStringLiteral("Recent Logon Failures Report"), true, 4, 1234568,
         Columns({{"Name", 100, kDirectoryText},
                  {"OU Name", 100, kDirectoryText},
                  {"Email Address", 100, kDirectoryText},
                  {"Bad Password Time", 100},
                  {"Password Last Set", 100},
                  {"Days Since Password Set", 100},
                  {"Password Expiry Date", 200}}),
         Columns({{"Name", 150, kDirectoryText},
                  {"OU Name", 200, kDirectoryText},
                  {"Email Address", 145, kDirectoryText},
                  {"Bad Password  Time", 170},
                  {"Password Last Set", 140},
                  {"Days Since Password Set", 155},
                  {"Password Expiry Date", 200}}),
         QStringLiteral("NAME\tOU NAME\tEMAIL ADDRESS\tBAD PASSWORD TIME\tPASSWORD LAST SET\t"
                        "DAYS SINCE PASSWORD SET\tPASSWORD EXPIRY DATE \n"),
         QStringLiteral("Recent Logon Failures Report"), PdfBegin::ReportWithDays},
        {ReportKind::PasswordChanged, QStringLiteral("Password Changed Users Report"), true, 5, 1234569,
         Columns({{"Name", 100, kDirectoryText},
                  {"OU Name", 100, kDirectoryText},
                  {"Email Address", 100, kDirectoryText},
                  {"Password Last Set", 100},
                  {"Days Since Password Set", 100},
                  {"Password Expiry Date", 200}}),
         Columns({{"Name", 120, kDirectoryText},
                  {"OU Name", 250, kDirectoryText},
                  {"Email Address", 200, kDirectoryText},
                  {"Password Last Set", 200},
                  {"Days Since Password Set", 200},
                  {"Password Expiry  Date", 200}}),
         QStringLiteral("NAME\tOU NAME\tEMAIL ADDRESS\tPASSWORD LAST SET\tDAYS SINCE PASSWORD SET\t"
                        "PASSWORD EXPIRY DATE \n"),
         QStringLiteral("Password Change Users Report"), PdfBegin::ReportWithDays},
        {ReportKind::NeverExpires, QStringLiteral("Password Never Expire Users Report"), false, 0, 12345,
         schedulerDaysSince, consoleDaysSince, csvDaysSince, QStringLiteral("Password Never Expire Users Report"),
         PdfBegin::Report},
        {ReportKind::ChangeAtNextLogon, QStringLiteral("Password Change At Next Logon Users Report"), false, 1, 12344,
         schedulerDaysSince, consoleDaysSince, csvDaysSince,
         QStringLiteral("Password Change At Next Logon Users Report"), PdfBegin::Report},
        {ReportKind::Expired, QStringLiteral("Password Expired Users Report"), true, 2, 123456, schedulerExpiry,
         consoleExpiry, csvExpiry, QStringLiteral("Password Expired Users Report"), PdfBegin::ReportWithDays},
        {ReportKind::SoonToExpire, QStringLiteral("Soon To Expire Users Report"), true, 3, 1234567, schedulerExpiry,
         consoleExpiry, csvExpiry, QStringLiteral("Soon To Expire Users Report"), PdfBegin::ReportWithDays},
    }};
    return table;
}

QStringList ReportKindInfo::SchedulerColumnTitles() const
{
    QStringList titles;
    // Taken from the scheduler's list because titles can differ between the two lists: "Bad
    // Password Time" has single blanks there, but two before "Time" in the console's.
    for (const ReportColumn& column : schedulerColumns) titles.append(column.title);
    return titles;
}

int FileOrderIndex(ReportKind kind)
{
    // The code cannot serve as the position: ChangeAtNextLogon has code 5 but stands at position
    // 3, and Expired has code 3 but stands at 4.
    const auto& kinds = ReportKindsInFileOrder();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i].kind == kind) return static_cast<int>(i);
    }
    return 0;  // every kind is in the table
}

const ReportKindInfo& ReportKindInfoOf(ReportKind kind)
{
    return ReportKindsInFileOrder()[static_cast<std::size_t>(FileOrderIndex(kind))];
}

std::optional<ReportKind> ReportKindFromCode(int code)
{
    // The codes run from 0 without gaps, so a range test is enough before the cast: 5 gives
    // ChangeAtNextLogon, while -1 and 6 give none.
    if (code < 0 || code >= kReportKindCount) return std::nullopt;
    return static_cast<ReportKind>(code);
}

const std::array<ReportKind, kReportKindCount>& ReportKindsInSchedulerOrder()
{
    static const std::array<ReportKind, kReportKindCount> order = [] {
        std::array<ReportKind, kReportKindCount> kinds{};
        // Each kind goes to the slot its schedulerOrder names: recent logon failures, first in the
        // table with order 4, lands in slot 4. The orders must be 0 to 5 without repeats; a
        // repeated one would overwrite a kind and leave another slot at its initial zero, which is
        // RecentLogonFailures.
        for (const ReportKindInfo& info : ReportKindsInFileOrder())
            kinds[static_cast<std::size_t>(info.schedulerOrder)] = info.kind;
        return kinds;
    }();
    return order;
}

std::optional<ReportKind> ReportKindOfTitle(const QString& title)
{
    for (const ReportKindInfo& info : ReportKindsInFileOrder()) {
        // Case and blanks count, and only the title is compared: the PDF title of the password
        // changed kind, "Password Change Users Report", finds nothing.
        if (info.title == title) return info.kind;
    }
    return std::nullopt;
}

}  // namespace ok
