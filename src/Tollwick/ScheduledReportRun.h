#pragma once

// One pass of the scheduled reports over every domain, run on the schedule
// worker thread.

namespace ok::tollwick {

class RunContext;

class ScheduledReportRun {
public:
    virtual ~ScheduledReportRun() = default;
    // Runs on the worker thread. For each entry it asks
    // RunContext::IsScheduleDue (which hands back the day of the decision)
    // and, after the mail, records the run with RunContext::RecordScheduleRun
    // under that day. It should return soon after RunContext::StopRequested()
    // turns true (between reports), so shutdown can join it.
    virtual int RunScheduledReports(RunContext& context) = 0;
};

}  // namespace ok::tollwick
