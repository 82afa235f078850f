/*
 * Drives the service control logic with a scripted backend and a clock that advances only in
 * Sleep, so waits of many seconds cost no real time. The fixture hands the ServiceControl a
 * FakeBackend and keeps a raw pointer to it: a test sets the backend's fields, calls the control,
 * then compares the recorded calls, the clock and the error log in a temporary folder. The wait
 * functions are also tested alone, with lists of polled states. Owner settings for new files are
 * global to the process, so the test that sets one clears it again.
 */
#include <gtest/gtest.h>

#include "platform/SafeFiles.h"
#include "platform/ServiceControl.h"
#include "support/TestFiles.h"

#include <QDir>

#include <cerrno>
#include <deque>

namespace ok {
namespace {

// Time that moves only when somebody sleeps.
class FakeWaitClock final : public WaitClock {
public:
    qint64 ElapsedMs() const override { return now; }
    void Sleep(qint64 ms) override
    {
        // Single sleeps are kept beside the total, so a test can tell 1000 + 1000 from one sleep
        // of 2000.
        sleeps.append(ms);
        now += ms;
    }
    qint64 now = 0;
    QList<qint64> sleeps;
};

// A backend whose answers the test writes; it records what it was asked.
class FakeBackend final : public ServiceBackend {
public:
    bool IsRegistered(const QString&) override { return registered; }
    bool Register(const QString&, QString* error) override
    {
        calls << "register";
        // An empty text means success. On failure `registered` keeps its old value, so a later
        // IsRegistered still gives the state before the attempt.
        if (!registerError.isEmpty()) {
            if (error) *error = registerError;
            return false;
        }
        registered = true;
        return true;
    }
    bool Unregister(const QString&, QString*) override
    {
        calls << "unregister";
        registered = false;
        return true;
    }
    bool RequestStart(const QString&, QString* error) override
    {
        calls << "start";
        if (!startError.isEmpty()) {
            if (error) *error = startError;
            return false;
        }
        // With startRuns false the request is accepted but the state never changes: a start that
        // fails only after the call returned.
        if (startRuns) state = kServiceRunning;
        return true;
    }
    bool RequestStop(const QString&, QString*) override
    {
        calls << "stop";
        // Returns true even when stopWorks is false, so the caller can learn that the service
        // still runs only by asking for its status.
        if (stopWorks) state = kServiceStopped;
        return true;
    }
    bool QueryStatus(const QString&, ServiceStatus* status, QString* error) override
    {
        // Scripted answers go first, one per query, and ignore `registered` and `state`. Once they
        // are used up, those two fields decide. A negative scripted state makes the read fail.
        if (!scripted.empty()) {
            *status = scripted.front();
            scripted.pop_front();
            if (status->state < 0) {
                if (error) *error = "status read failed";
                return false;
            }
            return true;
        }
        *status = ServiceStatus{};
        // `state` shows only while the service is registered, so a test that sets the state alone
        // still gets kServiceCannotOpen.
        status->state = registered ? state : kServiceCannotOpen;
        return true;
    }

    bool registered = false;
    int state = kServiceStopped;
    bool startRuns = true;
    bool IsCurrent(const QString&) override { return current; }
    bool DataOwner(uid_t* uid, gid_t* gid) override
    {
        if (!owner) return false;
        *uid = owner->uid;
        *gid = owner->gid;
        return true;
    }

    bool stopWorks = true;
    bool current = true;
    // Unset means that DataOwner returns false and leaves both ids untouched.
    std::optional<FileOwner> owner;
    QString registerError;
    QString startError;
    std::deque<ServiceStatus> scripted;
    QStringList calls;
};

class ServiceControlTest : public ::testing::Test {
protected:
    ServiceControlTest()
    {
        auto owned = std::make_unique<FakeBackend>();
        // Taken before the move, because `owned` is null afterwards. The control owns the backend,
        // so this pointer is good only as long as the control lives.
        backend = owned.get();
        control = std::make_unique<ServiceControl>(std::move(owned), data.Path(), &clock);
    }
    QStringList LogLines() const
    {
        const QString text = QString::fromLocal8Bit(ok::test::ReadFileBytes(control->ErrorLogPath()));
        QStringList lines = text.split('\n');
        // Text that ends in a line break splits into one empty item too many. Dropping it makes
        // the size the number of lines written, and gives an empty list for empty text.
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }
    const QString name = kSchedulerServiceName;
    ok::test::TempDir data;
    FakeWaitClock clock;
    FakeBackend* backend = nullptr;
    // Declared last, so it is destroyed first: it was given the address of `clock`.
    std::unique_ptr<ServiceControl> control;
};

ServiceStatus Pending(quint32 checkPoint, quint32 waitHint)
{
    ServiceStatus status;
    status.state = kServiceStartPending;
    status.checkPoint = checkPoint;
    status.waitHintMs = waitHint;
    return status;
}

TEST(StartPollInterval, ATenthOfTheWaitHintBetweenOneAndTenSeconds)
{
    // A tenth of 5000 is 500, raised to 1000; a tenth of 50000 is 5000 and stays; a tenth of
    // 200000 is 20000, cut to 10000.
    const std::pair<quint32, qint64> cases[] = {{0, 1000},     {5000, 1000},    {10000, 1000},
                                                {50000, 5000}, {100000, 10000}, {200000, 10000}};
    for (const auto& [hint, interval] : cases) EXPECT_EQ(StartPollInterval(hint), interval) << hint;
}

TEST(WaitWhileStartPending, PollsWhileTheCheckPointGrowsAndGivesUpWhenItStalls)
{
    struct Case {
        const char* what;
        std::vector<ServiceStatus> polls;
        int endState;
        QList<qint64> sleeps;
    };
    ServiceStatus running;
    running.state = kServiceRunning;
    ServiceStatus failedRead;
    // A negative state makes the poll function below return false.
    failedRead.state = -1;
    // In the stalled case the fifth entry, running, must not be reached. After the fourth sleep
    // 4000 ms have passed without progress, more than the hint of 3000, so the wait ends as start
    // pending; at exactly 3000 ms it still went on.
    const Case cases[] = {
        {"progress then running", {Pending(1, 5000), Pending(2, 5000), running}, kServiceRunning, {1000, 1000, 1000}},
        // Stalled at check point 0 with a 3000 ms hint: given up once more than 3 s passed.
        {"stalled",
         {Pending(0, 3000), Pending(0, 3000), Pending(0, 3000), Pending(0, 3000), running},
         kServiceStartPending,
         {1000, 1000, 1000, 1000}},
        {"long hint", {Pending(1, 200000), running}, kServiceRunning, {10000, 10000}},
        {"failed read", {failedRead}, -1, {1000}},
    };
    for (const Case& c : cases) {
        FakeWaitClock clock;
        std::deque<ServiceStatus> polls(c.polls.begin(), c.polls.end());
        // The wait starts from the first poll's hint, so the first sleep already follows it:
        // 200000 gives 10000. Without a hint 5000 is used, which gives 1000.
        const ServiceStatus end = WaitWhileStartPending(
            Pending(0, c.polls.front().waitHintMs ? c.polls.front().waitHintMs : 5000),
            [&](ServiceStatus* s) {
                // A used-up script counts as a failed read, so a wait that polls too often ends
                // with a wrong state instead of reading an empty deque.
                if (polls.empty()) return false;
                *s = polls.front();
                polls.pop_front();
                return s->state >= 0;
            },
            clock);
        EXPECT_EQ(end.state, c.endState) << c.what;
        EXPECT_EQ(clock.sleeps, c.sleeps) << c.what;
    }
}

TEST(WaitWhileStartPending, EveryStartHasAnOverallBound)
{
    FakeWaitClock clock;
    quint32 checkPoint = 0;
    // The check point grows at each poll, so the stall rule never applies and only the overall
    // bound can end this wait.
    const ServiceStatus end = WaitWhileStartPending(
        Pending(0, 1000),
        [&](ServiceStatus* s) {
            *s = Pending(++checkPoint, 1000);  // progress for ever
            return true;
        },
        clock);
    EXPECT_EQ(end.state, kServiceStartPending);
    // The bound may be passed by the last sleep, which is 1000 ms for a hint of 1000.
    EXPECT_LE(clock.now, kServiceStartBoundMs + 1000);
}

TEST_F(ServiceControlTest, StatesPassThroughAndOthersAreZero)
{
    EXPECT_EQ(control->QueryServiceState(nullptr, name), kServiceCannotOpen);
    backend->registered = true;
    for (const int state : {1, 2, 3, 4}) {
        backend->state = state;
        EXPECT_EQ(control->QueryServiceState(nullptr, name), state);
    }
    backend->state = 7;  // paused
    // An unknown state and a failed read both come back as 0; only the error text tells them
    // apart.
    EXPECT_EQ(control->QueryServiceState(nullptr, name), 0);
    ServiceStatus failed;
    failed.state = -1;
    // The scripted entry is answered before the state 7 that is still set.
    backend->scripted.push_back(failed);
    QString error;
    EXPECT_EQ(control->QueryServiceState(&error, name), 0);
    EXPECT_EQ(error, "status read failed");
    EXPECT_EQ(ServiceControl::GetSystemErrorText(0), "not a system error");
    EXPECT_FALSE(ServiceControl::GetSystemErrorText(ENOENT).isEmpty());
}

TEST_F(ServiceControlTest, StartThatIsAlreadyRunningCountsAsStarted)
{
    backend->registered = true;
    backend->state = kServiceRunning;
    QString error;
    EXPECT_TRUE(control->StartSchedulerService(name, &error));
    // No start may be requested at all: the status alone settles it.
    EXPECT_TRUE(backend->calls.isEmpty());
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(ServiceControlTest, TheFirstStartErrorIsKeptNotALaterText)
{
    backend->registered = true;
    backend->startError = "Tollwick is missing";
    ServiceStatus before;
    before.state = kServiceStopped;
    ServiceStatus failed;
    failed.state = -1;
    // The first read finds the service stopped, so a start is requested and fails. A second read
    // would fail with "status read failed", which must not replace the start's own error.
    backend->scripted = {before, failed};
    QString error;
    EXPECT_FALSE(control->StartSchedulerService(name, &error));
    EXPECT_EQ(error, "Tollwick is missing");
}

TEST_F(ServiceControlTest, InstallReplacesARunningServiceAfterItStopped)
{
    backend->registered = true;
    backend->state = kServiceRunning;
    control->InstallSchedulerService(name);
    // The old service has to be stopped and removed before the new one is registered, or the
    // running process would keep its old settings.
    EXPECT_EQ(backend->calls, QStringList({"stop", "unregister", "register", "start"}));
    EXPECT_EQ(backend->state, kServiceRunning);
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(ServiceControlTest, AStopThatDoesNotEndIsBoundedAndLogged)
{
    backend->registered = true;
    backend->state = kServiceRunning;
    backend->stopWorks = false;
    EXPECT_EQ(control->StopSchedulerService(name), ETIMEDOUT);
    // The wait gives up only once the bound is passed, and overshoots it by at most one poll.
    EXPECT_GT(clock.now, kServiceStopBoundMs);
    EXPECT_LE(clock.now, kServiceStopBoundMs + kServiceStopPollMs);
    clock.now = 0;
    control->InstallSchedulerService(name);  // goes on after logging
    ASSERT_FALSE(LogLines().isEmpty());
    EXPECT_EQ(LogLines().at(0), "The old service did not stop within 30 seconds.");
    EXPECT_TRUE(backend->calls.contains("register"));
}

TEST_F(ServiceControlTest, InstallFailuresGoToTheLogInOrder)
{
    backend->registerError = "cannot write the unit";
    control->InstallSchedulerService(name);
    EXPECT_EQ(LogLines(), QStringList({"Batch file not created.", "cannot write the unit"}));
    // A failed registration ends the install, so nothing is started.
    EXPECT_FALSE(backend->calls.contains("start"));

    backend->registerError.clear();
    backend->startRuns = false;
    control->InstallSchedulerService(name);
    // The log is appended to: the two lines of the first install stay and the second adds one.
    ASSERT_EQ(LogLines().size(), 3);
    EXPECT_TRUE(LogLines().at(2).startsWith("Service not started. Current State: 2"));
}

TEST_F(ServiceControlTest, StartUpCheckInstallsOrStartsAsNeeded)
{
    struct Case {
        bool registered;
        int state;
        bool current;  // started with what a start now would give it
        QStringList calls;
    };
    const Case cases[] = {
        {false, kServiceStopped, true, {"register", "start"}},
        {true, kServiceStopped, true, {"start"}},
        {true, kServiceRunning, true, {}},
        {true, kServiceStartPending, true, {}},
        {true, kServiceRunning, false, {"stop", "unregister", "register", "start"}},
    };
    for (const Case& c : cases) {
        // The fields are set anew for each case, since the calls of the case before have changed
        // them.
        backend->registered = c.registered;
        backend->state = c.state;
        backend->current = c.current;
        backend->calls.clear();
        control->EnsureSchedulerService(name);
        EXPECT_EQ(backend->calls, c.calls) << c.registered << " " << c.state << " " << c.current;
    }
}

// The restart of a registered but stopped service writes why it failed to
// the log, so the log that the service check points at holds the reason.
TEST_F(ServiceControlTest, AFailedRestartOfAStoppedServiceIsLogged)
{
    backend->registered = true;
    backend->state = kServiceStopped;
    backend->startError = "Cannot write /data/Tollwick.out: it is not a regular file";
    QString why;
    EXPECT_EQ(control->EnsureSchedulerService(name, &why), kServiceStopped);
    EXPECT_EQ(backend->calls, QStringList{"start"});
    EXPECT_TRUE(control->ErrorLogWritten());
    EXPECT_EQ(LogLines(), QStringList{backend->startError});
    EXPECT_EQ(why, backend->startError);

    // A start that works logs nothing more and leaves no reason.
    const QString logged = backend->startError;
    backend->startError.clear();
    backend->state = kServiceStopped;
    EXPECT_EQ(control->EnsureSchedulerService(name, &why), kServiceRunning);
    EXPECT_TRUE(why.isEmpty());
    EXPECT_EQ(LogLines(), QStringList{logged});

    // A log that cannot be written: the reason still comes back, to be said instead.
    ok::test::TempDir other;
    // A folder with the log's name makes opening the log for writing fail, even for root.
    ASSERT_TRUE(QDir().mkpath(other.FilePath("serviceErrorLog.txt")));
    auto owned = std::make_unique<FakeBackend>();
    owned->registered = true;
    owned->state = kServiceStopped;
    owned->startError = logged;
    ServiceControl unlogged(std::move(owned), other.Path(), &clock);
    EXPECT_EQ(unlogged.EnsureSchedulerService(name, &why), kServiceStopped);
    EXPECT_FALSE(unlogged.ErrorLogWritten());
    EXPECT_EQ(why, logged);
}

// Root's console: once the service's account is known, what the console
// writes from then on is that account's on creation.
TEST_F(ServiceControlTest, TheHandOverMakesTheServiceAccountOwnWhatIsWrittenNext)
{
    EXPECT_TRUE(control->HandOverDataRoot());
    // Without a known account the hand-over still succeeds, and new files keep the default owner.
    EXPECT_FALSE(NewFileOwner().has_value());
    backend->owner = FileOwner{4321, 4322};
    EXPECT_TRUE(control->HandOverDataRoot());
    EXPECT_EQ(NewFileOwner(), (FileOwner{4321, 4322}));
    // This setting outlives the fixture, so later tests would create files for 4321. The checks
    // above do not end the test when they fail, so this line is reached.
    SetNewFileOwner(std::nullopt);
}

}  // namespace
}  // namespace ok
