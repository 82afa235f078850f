#pragma once

// One pass of the scheduled reports over every domain, run on the schedule
// worker thread.

namespace ok::tollwick {

class CTollwickDlg;

class ScheduledReportRun {
public:
    virtual ~ScheduledReportRun() = default;
    // Runs on the worker thread. For each entry it asks
    // CTollwickDlg::IsScheduleDue (which hands back the day of the decision)
    // and, after the mail, records the run with CTollwickDlg::RecordScheduleRun
    // under that day. It should return soon after CTollwickDlg::StopRequested()
    // turns true (between reports), so shutdown can join it.
    virtual int RunScheduledReports(CTollwickDlg& dlg) = 0;
};

}  // namespace ok::tollwick
