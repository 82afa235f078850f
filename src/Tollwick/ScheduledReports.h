#pragma once

// The scheduled-report run: on the schedule worker thread it walks every
// domain's schedule files, and for each entry that is due now it collects the
// domain's users, fills the report grids of the chosen kinds, writes them as
// CSV, HTML and PDF files, mails them in one mail and records the run.

#include "Tollwick/ScheduledReportRun.h"
#include "Tollwick/directory/SchedulerDirectory.h"
#include "Tollwick/directory/TollwickDirectory.h"
#include "Tollwick/mail/MailDispatcher.h"
#include "Tollwick/reports/SchedulerReportFiles.h"
#include "common/reportdocs/ReportTable.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ok::tollwick {

// Writes one report file; the signature of WriteReportFile.
using ReportFileWriter = std::function<std::optional<QString>(
    const SchedulerReportGrids& grids, const QString& dayRange, const QString& reportTitle, const QString& domain,
    const QString& ouText, const QString& dayText, const QString& format, const QDateTime& now, QString* error)>;

struct ScheduledReportServices {
    const ok::Clock* clock = nullptr;
    // The user queries (the account test goes through the run context, which
    // remembers refused accounts).
    SchedulerDirectory* directory = nullptr;
    MailSender* mailer = nullptr;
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

    // One pass over every domain; returns 1. Fills and writes the run's
    // report grids.
    int RunScheduledReports(RunContext& context) override;
    // The six report kinds' grids, each with its columns (worker thread only).
    const SchedulerReportGrids& Grids() const { return m_grids; }

private:
    class DomainPass;
    void Trace(const QString& line) const;

    ScheduledReportServices m_services;
    SchedulerReportGrids m_grids;
    // Entries (as schedule log lines) whose user query the server refused,
    // with the time of the failure (worker thread only).
    QHash<QString, QDateTime> m_failedEntries;
};

}  // namespace ok::tollwick
