#pragma once

// The scheduler object: what the hidden dialog of the scheduler held. It owns
// the run lists of the day with their logs, the day stamps, the schedule
// worker and the timer cycle that drives everything, and is the runs' context.
// Timer events, the visits and the alert runs happen on the thread that owns
// the timers; the scheduled-report run happens on the worker thread. Every
// change of a run list or log is made under one lock.

#include "Tollwick/AlertRun.h"
#include "Tollwick/RefusedAccounts.h"
#include "Tollwick/RunContext.h"
#include "Tollwick/RunLog.h"
#include "Tollwick/ScheduledReportRun.h"
#include "Tollwick/TimerSeam.h"
#include "Tollwick/directory/SchedulerDirectory.h"
#include "platform/Clock.h"
#include "platform/StopRequest.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace ok::tollwick {

// A row of the alert run list (list 1002).
struct AlertRunRow {
    QString domain;   // the domain's folder name under info/
    QString runTime;  // "%H%M" of the decision; empty in rows restored from the log
    bool operator==(const AlertRunRow&) const = default;
};

// What the scheduler works with; everything outside the process is here so
// tests can replace it.
struct TollwickServices {
    const ok::Clock* clock = nullptr;
    TimerSeam* timers = nullptr;
    SchedulerDirectory* directory = nullptr;  // the account tests of the visits and runs
    AlertRun* alertRun = nullptr;             // none: due alerts are reported, not run
    ScheduledReportRun* reportRun = nullptr;  // none: no worker is started
    TimerPeriods periods;
    QString dataRoot;       // info/, Temp Data/, test/
    QString programFolder;  // what ships with the programs
    // One line per notable event of a visit (never a password); may be empty.
    std::function<void(const QString&)> trace;
    // What went wrong with the scheduler's own files (a run log or working
    // folder that could not be written); never dropped silently. The
    // warnings and the "info:" lines of finished runs go here too (the
    // service's journal).
    std::function<void(const QString&)> warn;
};

class CTollwickDlg : public QObject, public RunContext {
public:
    explicit CTollwickDlg(const TollwickServices& services, QObject* parent = nullptr);
    // Joins a running worker (unbounded): nothing it uses is freed under it.
    ~CTollwickDlg() override;
    CTollwickDlg(const CTollwickDlg&) = delete;
    CTollwickDlg& operator=(const CTollwickDlg&) = delete;

    // Start-up: the working folders, both logs (created with today's line, or
    // read back into the run lists when they are today's), the day stamps,
    // timer 1 armed for the first visit.
    void OnInitDialog();

    // The timer events (both timers are one-shot).
    void OnTimer(int id);
    void OnTimer1();  // visit every domain, run due alerts, arm timer 2
    void OnTimer2();  // roll the schedule day over, start the worker, arm timer 1

    // The domain folders under info/, in a stable order (names compared
    // ignoring case); names that cannot safely be one line of a log are left out.
    // Whatever else stands under info/ in place of a folder (a link, a FIFO, a
    // socket, a device) is listed too, for the visit to say; a plain file is
    // not. None while info/ itself is not a folder.
    QStringList GetDomainFolders() const override;

    // Whether the alert of domain F is to run now; the caller has checked that
    // NOW_MINUTES (hour*60+minute) is not earlier than ALERT_MINUTES. May remove
    // a row of F from the alert list.
    bool IsAlertDue(const QString& F, qint64 alertMinutes, qint64 nowMinutes);

    // Reading the logs back at start-up (today's lines become list rows; a log
    // of another day is rewritten with today's line).
    void LoadAlertLog(const QString& path);
    void LoadScheduleLog(const QString& path);

    // For the scheduled-report run on the worker thread ------------------
    // True when ROW has not run on the current schedule day. The schedule day
    // is rolled over first when the date of NOW has changed; *DECIDED_DAY gets
    // the day the decision belongs to, to be handed to RecordScheduleRun. NOW
    // is the caller's one reading of the clock for the whole decision (its
    // time and date tests too), so midnight cannot fall between them.
    bool IsScheduleDue(const ScheduleRunRow& row, const QDateTime& now, QDate* decidedDay = nullptr) override;
    // Records a run under the day it was decided: a row at the top of the
    // schedule list and a line in the schedule log. When the schedule day has
    // rolled over since the decision, that day is over and nothing is
    // recorded for the new one (the entry runs again when due). False when
    // not recorded.
    bool RecordScheduleRun(const QDate& decidedDay, const ScheduleRunRow& row) override;
    // The account test of domain F (visits and worker alike) through the one
    // memory of refused accounts: nullopt when the account was refused
    // earlier and is not to be tried now (see RefusedAccounts).
    // *FAILURE (when given) gets the cause of a failed test.
    std::optional<AccountTestResult> TestDomainAccount(const QString& F, const DomainConnectionSettings& account,
                                                       const QDateTime& now, bool alertMinute,
                                                       BindFailure* failure = nullptr) override;
    // The warning of a failed account test of domain F, by its cause and
    // naming the server, through WarnOnce; CONSEQUENCE says what the
    // scheduler does about it.
    void WarnAccountTestFailed(const QString& F, const BindFailure& failure, const QString& consequence) override;
    // Writes "warning: " and LINE to the warning sink (standard error, the
    // service's journal), at most once per domain F, kind and day, and per
    // ABOUT when given (the later ones of the day go to the trace, as do all
    // once the stop has begun). LINE names the domain, the schedule and the
    // reason, never a password. Both threads may call it.
    void WarnOnce(const QString& F, WarningKind kind, const QString& line, const QString& about = {}) override;
    // Writes "info: " and LINE to the warning sink: one line per finished
    // run, so the journal tells what went out without -v. Both threads may call it.
    void Inform(const QString& line) const override;
    // True once shutdown has begun; a long run should end between reports.
    // Also true once the process-wide stop has begun: that cuts connections
    // before the stop reaches this object, and what fails then is its doing.
    bool StopRequested() const override { return m_bStopRequested.load() || ok::StopRequested(); }
    // Marks the shutdown as begun, from any thread (the stop signal's): no
    // further domain is visited, and a run it interrupts is not recorded.
    void RequestStop() { m_bStopRequested = true; }

    // Shutdown: stops both timers, waits up to BOUND for a running worker and
    // joins it. False when the worker was still running after BOUND (it is
    // then left running and this object must not be destroyed).
    bool Shutdown(std::chrono::milliseconds bound);

    // Read-only views (copies, taken under the lock).
    QList<AlertRunRow> AlertRuns() const;
    QList<ScheduleRunRow> ScheduleRuns() const;  // newest first
    QDateTime AlertDay() const;
    QDateTime ScheduleDay() const;
    bool IsScheduleRunning() const { return m_bScheduleRunning.load(); }
    const TimerPeriods& Periods() const { return m_periods; }
    const SchedulerPlaces& Places() const override { return m_places; }

    // The folders (fixed at construction) and the run logs' paths ---------
    QString m_strInfoFolder;       // <data root>/info
    QString m_strExeFolder;        // the program folder
    QString m_strDataRoot;         // the data root
    QString m_strTestBaseFolder;   // where the scratch folder "test" of the report files goes
    QString m_strAlertLogPath;     // set by OnInitDialog
    QString m_strScheduleLogPath;  // set by OnInitDialog

private:
    // Today's lines of a log handed to ADD_ROW (under the lock); a log of
    // another day is rewritten with today's line.
    void LoadRunLog(const QString& path, const std::function<void(const QString&)>& addRow);
    void VisitDomain(const QString& F, qsizetype index);
    // The entries of info/ that GetDomainFolders gives, once info/ is known
    // to be a plain folder.
    QStringList ListDomainFolders() const;
    // After a file of domain F at PATH could not be read: what stands there
    // instead (a link, a FIFO, a socket, or such a thing in place of a folder
    // on its way) is said through WarnOnce, under KIND (or, when it is the
    // domain's folder, under DomainFolderNotPlain), with ROLE naming the file
    // and CONSEQUENCE what becomes of the domain's mail. Nothing is said when
    // nothing is there (a file never written is no fault).
    void WarnNotPlain(const QString& F, const QString& path, WarningKind kind, const QString& role,
                      const QString& consequence);
    void RollAlertDayIfNeeded(const QDateTime& now);
    void RollScheduleDayLocked(const QDateTime& now);
    void StartWorkerUnlessRunning();
    void ScheduleWorkerProc();
    void Trace(const QString& line) const;
    void Warn(const QString& line) const;        // to warn, else to trace
    QStringList ScheduleLogLinesLocked() const;  // list 1001 in log order

    const ok::Clock& m_clock;
    TimerSeam& m_timers;
    SchedulerDirectory& m_directory;
    SchedulerPlaces m_places;
    AlertRun* m_alertRun;
    ScheduledReportRun* m_reportRun;
    TimerPeriods m_periods;
    std::function<void(const QString&)> m_trace;
    std::function<void(const QString&)> m_warn;

    mutable std::mutex m_lock;  // the run lists, the logs and the day stamps
    std::condition_variable m_workerEnded;
    QList<AlertRunRow> m_lstAlertRuns;        // list 1002
    QList<ScheduleRunRow> m_lstScheduleRuns;  // list 1001, newest first
    QDateTime m_dtAlertDay;
    QDateTime m_dtScheduleDay;

    // Accounts refused by the server, shared by the visits and the worker.
    RefusedAccounts m_refusedAccounts;
    // The warnings written today: "<domain>\n<kind>" (under m_lock).
    QDate m_warnedDay;
    QSet<QString> m_warned;

    // Domains whose last alert run today had not one mail accepted: tried
    // again when the pause is over (timer thread only).
    struct AlertRetry {
        QDate day;
        int failures = 0;
        QDateTime notBefore;
    };
    QHash<QString, AlertRetry> m_alertRetries;

    std::thread m_pScheduleThread;
    std::atomic<bool> m_bScheduleRunning{false};
    std::atomic<bool> m_bStopRequested{false};
};

}  // namespace ok::tollwick
