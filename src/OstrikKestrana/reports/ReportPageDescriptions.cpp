/*
 * Holds the table of texts, control ids and layout shifts in which the report pages differ, with
 * the lookups into it. Pages keep a reference to their entry, which stays valid because the table
 * is a constant built once. The title and columns are not stored here but read from the shared
 * report-kind table through the entry's kind.
 */
#include "OstrikKestrana/reports/ReportPageDescriptions.h"

#include "OstrikKestrana/core/ConsoleTexts.h"
#include "common/directory/UserRowRules.h"

#include <array>

namespace ok::console {

namespace {

// The table copies these constants when it is first used, so it must not be asked for before this
// file's own start-up initialisation has run.
const QString kMissingMail = MissingMailText();
const QString kDaysLabel = QStringLiteral("Number of days : ");
const QString kCountLabel = QStringLiteral(" No. of users found :");

const std::array<ReportPageDescription, 6>& Descriptions()
{
    // Values follow the field order of the struct, so a new field needs a value at the same place
    // in each entry. Ids may repeat between entries: 1170 and 544446 serve both NeverExpires and
    // ChangeAtNextLogon. Expired spells out its own limit and missing-mail texts, so a change to
    // the shared ones does not reach it.
    static const std::array<ReportPageDescription, 6> pages{{
        {ReportKind::SoonToExpire, "CActiveUserReport", 1,
         QStringLiteral("View the users whose password will expire in another n days. "), true,
         QStringLiteral("Number of days :"), kCountLabel, 1164, 1143, 544448, kDayTooLargeMessage, kMissingMail, 0, 0,
         0},
        {ReportKind::NeverExpires, "CNeverExpireUsersReport", 2,
         QStringLiteral("View the list of users with password never expires."), false, QString(), kCountLabel, 1170,
         1174, 544446, kDayTooLargeMessage, kMissingMail, 0, 0, 0},
        {ReportKind::Expired, "CAllExpiredReport", 3, QStringLiteral("View the users whose password had expired."),
         true, kDaysLabel, kCountLabel, 1163, 1174, 544444, QStringLiteral("Please enter day less than 100000 ."),
         QStringLiteral("mail address not specified"), 0, 0, 0},
        {ReportKind::RecentLogonFailures, "CBadPassLogedOnUsersReport", 4,
         QStringLiteral("View the list of users whose user logon failed to login."), true, kDaysLabel, kCountLabel,
         1161, 1174, 544447, kDayTooLargeMessage, kMissingMail, 0, 0, 0},
        {ReportKind::PasswordChanged, "CPasswordChangedUsersReport", 5,
         QStringLiteral("View the list of users who changed their password recently."), true, kDaysLabel, kCountLabel,
         1162, 1174, 544445, kDayTooLargeMessage, kMissingMail, 0, 0, 0},
        {ReportKind::ChangeAtNextLogon, "CPasswordChangeAtNextLogon", 10,
         QStringLiteral("View the list of users whose password to be change at next logon."), false, QString(),
         QStringLiteral(" No. of Users found :"), 1170, 1174, 544446, kDayTooLargeMessage, kMissingMail, 6, 2, -1},
    }};
    return pages;
}

}  // namespace

QString ReportPageDescription::Title() const { return ReportKindInfoOf(kind).pdfTitle; }

const QList<ReportColumn>& ReportPageDescription::Columns() const { return ReportKindInfoOf(kind).consoleColumns; }

const ReportPageDescription& ReportPageDescriptionOf(ReportKind kind)
{
    for (const ReportPageDescription& desc : Descriptions()) {
        if (desc.kind == kind) return desc;
    }
    // A kind without an entry gets the SoonToExpire one, because a reference cannot be empty.
    return Descriptions().front();
}

const QList<ReportKind>& ReportPagesInContainerOrder()
{
    // Separate from the table above, so a page that is added or moved must be changed in both.
    static const QList<ReportKind> order{ReportKind::SoonToExpire,    ReportKind::NeverExpires,
                                         ReportKind::Expired,         ReportKind::RecentLogonFailures,
                                         ReportKind::PasswordChanged, ReportKind::ChangeAtNextLogon};
    return order;
}

}  // namespace ok::console
