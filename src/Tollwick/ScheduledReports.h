#pragma once

// The scheduled-report run: on the schedule worker thread it walks every
// domain's schedule files, and for each entry that is due now it collects the
// domain's users, fills the report grids of the chosen kinds, writes them as
// CSV, HTML and PDF files, mails them in one mail and records the run.

#include "Tollwick/AccountTester.h"
#include "Tollwick/ScheduledReportRun.h"
#include "Tollwick/directory/TollwickDirectory.h"
#include "common/reportdocs/ReportTable.h"
#include "Tollwick/reports/SchedulerReportFiles.h"
#include "common/settingsfiles/EmailSettingFile.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace ok::tollwick {

// The directory queries of the run.
class ReportDirectory {
public:
    virtual ~ReportDirectory() = default;
    // The users of the chosen OUs (one level each), or of the whole domain.
    // False when the query failed or was cut short: its users must not be reported.
    virtual bool QueryUsersOfOUs(stDomainUsersResult* result, const QStringList& ouDns,
                                 const DomainConnectionSettings& account) = 0;
    virtual bool QueryUsersOfDomain(stDomainUsersResult* result, const DomainConnectionSettings& account) = 0;
};

// The real queries over LDAP.
class LdapReportDirectory final : public ReportDirectory {
public:
    explicit LdapReportDirectory(const ok::Clock& clock) : m_clock(clock) {}
    bool QueryUsersOfOUs(stDomainUsersResult* result, const QStringList& ouDns,
                         const DomainConnectionSettings& account) override;
    bool QueryUsersOfDomain(stDomainUsersResult* result, const DomainConnectionSettings& account) override;

private:
    const ok::Clock& m_clock;
};

// One schedule's mail with its report files.
struct ReportMail {
    // The report files, per kind in the scheduler's order of the kinds (never
    // expires, change at next logon, expired, soon to expire, recent logon
    // failures, password changed): the order of the mail's attachments.
    std::array<QStringList, kReportKindCount> attachments;
    QString subject;
    QString to;
    EmailSettingFile account;  // the password in clear
    QString kind;              // the schedule's name
    QString archiveRoot;       // <data root>/ScheduleDatafile/<domain folder>
    QString testBaseFolder;    // where the scratch folder "test" of the report files is

    QStringList& Attachments(ReportKind reportKind);
    const QStringList& Attachments(ReportKind reportKind) const;
    QStringList AllAttachments() const;
};

class ReportMailer {
public:
    virtual ~ReportMailer() = default;
    // Sends the mail, removes the scratch folder, archives a copy under
    // Success/ or Failed/. True when sent; otherwise *ERROR says why (never the password).
    virtual bool Send(const ReportMail& mail, QString* error) = 0;
};

// The real one: the scheduler's mail dispatcher.
class DispatcherReportMailer final : public ReportMailer {
public:
    bool Send(const ReportMail& mail, QString* error) override;
};

// Writes one report file; the signature of WriteReportFile.
using ReportFileWriter = std::function<std::optional<QString>(
    const SchedulerReportGrids& grids, const QString& dayRange, const QString& reportTitle, const QString& domain,
    const QString& ouText, const QString& dayText, const QString& format, const QDateTime& now, QString* error)>;

struct ScheduledReportServices {
    const ok::Clock* clock = nullptr;
    AccountTester* accounts = nullptr;
    ReportDirectory* directory = nullptr;
    ReportMailer* mailer = nullptr;
    ReportFileWriter writeReportFile;  // empty: WriteReportFile
    // One line per notable event (never a password); may be empty.
    std::function<void(const QString&)> trace;
};

// The row USER gives in the grid of KIND, or none when the user does not
// enter that report. DAYS is the day count of the kind's day range (none for
// "All", and always none for the two kinds without a day range).
std::optional<QList<ReportCell>> ScheduledReportRow(ReportKind kind, const CSelDomainUsersInfo& user,
                                                    std::optional<int> days, const ok::Clock& clock);

// The days caption of a day-range line: "All Days" for exactly "All", else
// the day count followed by " Days".
QString DaysCaption(const QString& dayRangeLine);

class CScheduledReports final : public ScheduledReportRun {
public:
    explicit CScheduledReports(ScheduledReportServices services);

    // One pass over every domain; returns 1. Fills and writes the report
    // grids of DLG.
    int RunScheduledReports(CTollwickDlg& dlg) override;

private:
    class DomainPass;
    void Trace(const QString& line) const;

    ScheduledReportServices m_services;
    // Entries (as schedule log lines) whose user query the server refused,
    // with the time of the failure (worker thread only).
    QHash<QString, QDateTime> m_failedEntries;
};

}  // namespace ok::tollwick
