#pragma once

// The six password reports: one table that the schedule files, the scheduler's
// grids and report files and the console's report files all read.

#include "common/reportdocs/ReportTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace ok {

// The six report kinds, by the codes the wizard and the report pages use.
// The console shows each on a page of its own (the class in the comment).
enum class ReportKind {
    RecentLogonFailures = 0,  // CBadPassLogedOnUsersReport
    PasswordChanged = 1,      // CPasswordChangedUsersReport
    NeverExpires = 2,         // CNeverExpireUsersReport
    Expired = 3,              // CAllExpiredReport
    SoonToExpire = 4,         // CActiveUserReport
    ChangeAtNextLogon = 5,    // CPasswordChangeAtNextLogon
};
inline constexpr int kReportKindCount = 6;

// How a PDF report begins: its header block without or with the day line.
enum class PdfBegin { Report, ReportWithDays };

struct ReportKindInfo {
    ReportKind kind;
    // The schedule files' title line; the scheduler's file name stem and the
    // report name of its CSV and HTML files.
    QString title;
    // A day line follows a chosen title in the schedule files, and the report
    // files name the selected days.
    bool hasDayLine;
    int schedulerOrder;                    // the scheduler's grid, run and attachment order (0..5)
    int gridId;                            // the scheduler's off-screen grid
    QList<ReportColumn> schedulerColumns;  // that grid's columns
    QList<ReportColumn> consoleColumns;    // the console page grid's columns
    QString csvColumnLine;                 // the scheduler's, with its blank before "\n"
    QString pdfTitle;                      // also the console page's report name
    PdfBegin pdfBegin;

    // The titles of the scheduler's columns: the column names of its PDF files.
    QStringList SchedulerColumnTitles() const;
};

// The table, in the order of the schedule files: recent logon failures,
// password changed, never expires, change at next logon, expired, soon to expire.
const std::array<ReportKindInfo, kReportKindCount>& ReportKindsInFileOrder();
const ReportKindInfo& ReportKindInfoOf(ReportKind kind);
int FileOrderIndex(ReportKind kind);
// The kind of a code 0..5; none for any other code.
std::optional<ReportKind> ReportKindFromCode(int code);

// The kinds in the scheduler's order: never expires, change at next logon,
// expired, soon to expire, recent logon failures, password changed.
const std::array<ReportKind, kReportKindCount>& ReportKindsInSchedulerOrder();
// The kind whose title equals TITLE exactly; none for any other text.
std::optional<ReportKind> ReportKindOfTitle(const QString& title);

}  // namespace ok
