/*
 * Decides what a password report contains and how its file is named. CheckDayChoice must come
 * before DayCount, which applies no limit of its own. Its count then goes to PassesReportFilter,
 * where none means no day limit, and ReportRowCells formats a user for the grid. The remaining
 * functions settle the format and path for saving or mailing. Nothing is kept between calls, and
 * the current time is passed in by the caller.
 */
#include "OstrikKestrana/reports/ReportRules.h"

#include "OstrikKestrana/core/ConsoleTexts.h"

#include "common/directory/UserRowRules.h"
#include "platform/DecimalText.h"

#include <QFileInfo>

namespace ok::console {

namespace {

// The leading decimal digits of TEXT as a number (0 when there are none);
// large counts saturate.
int LeadingDigits(const QString& text)
{
    // isDigit also accepts digits of other scripts, so the test against 128 keeps only 0 to 9.
    // "12abc" gives 12, while "-5" gives 0 because its first character already ends the scan.
    qsizetype end = 0;
    while (end < text.size() && text.at(end).isDigit() && text.at(end).unicode() < 128) ++end;
    return end == 0 ? 0 : ReadDecimalInt(text.left(end));
}

// Local wall-clock ticks of TIME; none when it cannot be represented.
std::optional<qint64> Wall(const QDateTime& time)
{
    // An invalid time becomes none, which WithinDays answers with false.
    if (!time.isValid()) return std::nullopt;
    return WallClockTicks(time);
}

// TIME lies within N days of NOW on the side given by SIGN (+1 ahead, -1 back),
// measured on local calendar time; strict.
bool WithinDays(const QDateTime& time, const QDateTime& now, int days, int sign)
{
    const std::optional<qint64> t = Wall(time);
    const std::optional<qint64> n = Wall(now);
    if (!t || !n) return false;
    // Only the far bound is tested. With 7 days ahead and now at 1 March 10:00, the bound is 8
    // March 10:00: that exact moment fails, but a time in the past passes, so the caller must rule
    // out the wrong side first.
    const qint64 bound = *n + sign * static_cast<qint64>(days) * kFileTimeTicksPerDay;
    return sign > 0 ? *t < bound : *t > bound;
}

bool HasExpiryDate(const CSelDomainUsersInfo& user)
{
    // The display text decides whether there is a date at all; the filter still checks the
    // separate time value for validity.
    return !user.m_strPasswordExpiry.isEmpty() && user.m_strPasswordExpiry != NeverExpiredText();
}

QString DaysText(int days) { return days == 0 ? QStringLiteral("Today") : QString::number(days); }

}  // namespace

QString CheckDayChoice(const ReportPageDescription& desc, const DayChoice& choice)
{
    // Only a custom count on a page with a day choice can be refused; an empty result means the
    // choice is accepted.
    if (!desc.hasDays || choice.days != kCustomDaysChoice) return {};
    if (choice.customDays.isEmpty()) return QStringLiteral("Please enter the no. of days.");
    // Saturation matters here: an enormous number stays above the limit instead of wrapping to a
    // small one. Text without leading digits counts as 0 and passes.
    if (LeadingDigits(choice.customDays) > kMaxCustomDays) return desc.limitMessage;
    return {};
}

std::optional<int> DayCount(const DayChoice& choice)
{
    if (choice.days == kAllDaysChoice) return std::nullopt;
    if (choice.days == kCustomDaysChoice) return LeadingDigits(choice.customDays);
    for (const FixedDayChoice& fixed : kFixedDayChoices) {
        if (choice.days == fixed.text) return fixed.days;
    }
    // An unknown choice becomes a limit of 0 days, not the missing limit that the "all" choice
    // gives.
    return 0;
}

bool PassesReportFilter(ReportKind kind, const CSelDomainUsersInfo& user, const QDateTime& now,
                        std::optional<int> dayCount)
{
    switch (kind) {
        case ReportKind::SoonToExpire:
            // This is the near bound that WithinDays leaves out. An expiry equal to now in whole
            // seconds is in neither this report nor Expired. With a count of 7, an expiry 3 days
            // ahead passes and one exactly 7 days ahead does not.
            if (!HasExpiryDate(user) || !user.m_tPasswordExpiry.isValid() ||
                CompareWholeSeconds(user.m_tPasswordExpiry, now) <= 0)
                return false;
            return !dayCount || WithinDays(user.m_tPasswordExpiry, now, *dayCount, +1);
        case ReportKind::Expired:
            if (!HasExpiryDate(user) || !user.m_tPasswordExpiry.isValid() ||
                CompareWholeSeconds(user.m_tPasswordExpiry, now) >= 0)
                return false;
            return !dayCount || WithinDays(user.m_tPasswordExpiry, now, *dayCount, -1);
        case ReportKind::RecentLogonFailures:
            if (user.m_strBadPasswordTime.isEmpty()) return false;
            // Without a count the non-empty text is enough; with one, an invalid time fails in
            // WithinDays.
            return !dayCount || WithinDays(user.m_tBadPasswordTime, now, *dayCount, -1);
        case ReportKind::NeverExpires: return user.m_strPasswordExpiry == NeverExpiredText();
        case ReportKind::ChangeAtNextLogon: return user.m_bMustChangePassword;
        case ReportKind::PasswordChanged:
            if (user.m_strPasswordLastSet.isEmpty()) return false;
            // Compares the user's ready-made day number instead of ticks, again strictly: with a
            // count of 7, 6 passes and 7 does not.
            return !dayCount || user.m_nDaysSinceSet < *dayCount;
    }
    return false;
}

QList<ReportCell> ReportRowCells(const ReportPageDescription& desc, const CSelDomainUsersInfo& user)
{
    // The cells are positional, so their order and number must match the kind's columns.
    const QString mail = user.m_strMail.isEmpty() ? desc.missingMailText : user.m_strMail;
    const bool noLastSet = user.m_strPasswordLastSet.isEmpty();
    const QString lastSetOrMust = noLastSet ? MustChangeAtNextLogonText() : user.m_strPasswordLastSet;
    const QString daysText = noLastSet ? QStringLiteral("N/A") : DaysText(user.m_nDaysSinceSet);
    switch (desc.kind) {
        case ReportKind::SoonToExpire:
        case ReportKind::Expired:
            return {user.m_strName, user.m_strDN, user.m_strPasswordLastSet, mail, user.m_strPasswordExpiry};
        case ReportKind::RecentLogonFailures: {
            // The one number cell of all the reports: a day count other than today.
            const ReportCell days = (noLastSet || user.m_nDaysSinceSet == 0)
                                        ? ReportCell(daysText)
                                        : ReportCell(static_cast<qint64>(user.m_nDaysSinceSet));
            const QString expiry =
                user.m_strPasswordExpiry.isEmpty() ? MustChangeAtNextLogonText() : user.m_strPasswordExpiry;
            return {user.m_strName, user.m_strDN, mail, user.m_strBadPasswordTime, lastSetOrMust, days, expiry};
        }
        case ReportKind::NeverExpires:
        case ReportKind::ChangeAtNextLogon: return {user.m_strName, user.m_strDN, mail, lastSetOrMust, daysText};
        case ReportKind::PasswordChanged:
            // Needs no substitute for a missing last-set time, because the filter has already
            // dropped such users from this report.
            return {
                user.m_strName,          user.m_strDN, mail, user.m_strPasswordLastSet, DaysText(user.m_nDaysSinceSet),
                user.m_strPasswordExpiry};
    }
    return {};
}

QStringList SaveFilters()
{
    // SaveTargetFor looks for the "*.csv" style pattern in the chosen filter, so a reworded entry
    // must keep it.
    return {QStringLiteral("CSV(*.csv)"), QStringLiteral("HTML(*.html)"), QStringLiteral("PDF(*.pdf)")};
}

std::optional<ReportFileFormat> MailFormatOf(const QString& format)
{
    if (format.compare(QLatin1String("PDF"), Qt::CaseInsensitive) == 0) return ReportFileFormat::Pdf;
    if (format.compare(QLatin1String("HTML"), Qt::CaseInsensitive) == 0) return ReportFileFormat::Html;
    if (format.compare(QLatin1String("CSV"), Qt::CaseInsensitive) == 0) return ReportFileFormat::Csv;
    // Unknown or empty text gives none, with no default format, so the caller has to handle that
    // case.
    return std::nullopt;
}

QString FileExtension(ReportFileFormat format)
{
    // Lower case and without the dot: SaveTargetFor builds both the filter pattern and the added
    // ending from it.
    switch (format) {
        case ReportFileFormat::Csv: return QStringLiteral("csv");
        case ReportFileFormat::Html: return QStringLiteral("html");
        case ReportFileFormat::Pdf: return QStringLiteral("pdf");
    }
    return {};
}

std::optional<SaveTarget> SaveTargetFor(const QString& chosenPath, const QString& chosenFilter)
{
    if (chosenPath.isEmpty()) return std::nullopt;
    // Only the file name is searched, so a dot in a folder name is not taken for an extension:
    // "a.b/users" with the CSV filter becomes "a.b/users.csv".
    const QString name = QFileInfo(chosenPath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        // No extension: the chosen file type decides and names the file.
        for (ReportFileFormat format : {ReportFileFormat::Csv, ReportFileFormat::Html, ReportFileFormat::Pdf}) {
            if (chosenFilter.contains(QStringLiteral("*.") + FileExtension(format))) {
                return SaveTarget{format, chosenPath + QLatin1Char('.') + FileExtension(format)};
            }
        }
        return std::nullopt;
    }
    // A typed extension overrides the chosen filter: "users.PDF" is written as PDF under its own
    // name even with the CSV filter. Any other ending, such as "users.txt" or "users.", gives none
    // and nothing is appended.
    const QString extension = name.mid(dot + 1);
    for (ReportFileFormat format : {ReportFileFormat::Pdf, ReportFileFormat::Html, ReportFileFormat::Csv}) {
        if (extension.compare(FileExtension(format), Qt::CaseInsensitive) == 0) return SaveTarget{format, chosenPath};
    }
    return std::nullopt;
}

}  // namespace ok::console
