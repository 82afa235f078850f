/*
 * Drives a CTollwickDlg through days of timer events with a clock set by hand, and checks what it
 * leaves behind: the two day logs, the rows it holds, the timers armed, the warnings said and the
 * alerts run. A typical test writes domain folders below a temporary root, calls Start to build
 * and initialise the scheduler, then Visit to move the clock and fire the visit timer. What
 * start-up must read has to be on disk before Start; calling Start again over the same files acts
 * out a restart. Alerts run inside the OnTimer call, while the report run has a worker thread and
 * needs waiting for.
 */
#include "TollwickTestDoubles.h"

#include "Tollwick/DailyAlertRun.h"
#include "Tollwick/ScheduledReports.h"
#include "Tollwick/TollwickDlg.h"
#include "platform/Folders.h"
#include "platform/StopRequest.h"
#include "support/FileModesBind.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace ok::tollwick {
namespace {

using namespace ok::test;

// Builds a time in June 2014 with the seconds fixed at 20, so At(5, 9, 0) is 09:00:20. An alert
// set for 09:00 must therefore be found due by its minute, not by an exact match of the time. A
// test that measures pauses to the second needs a helper of its own.
QDateTime At(int d, int h, int mi) { return QDateTime(QDate(2014, 6, d), QTime(h, mi, 20)); }

// Holds the doubles the scheduler is given by pointer, and the scheduler itself as the last
// member. Members are destroyed in reverse order, so the scheduler would go before the clock,
// timers and runs it points to even without TearDown; keep new doubles above it.
class TollwickDlgTest : public ::testing::Test {
protected:
    TempDir root;
    // The first day of the tests is 5 June 2014, which is why a log made at start-up opens with
    // the line "June052014". The clock stands still until Visit or a direct Set moves it, and it
    // keeps its last time across a second Start.
    TestClock clock{At(5, 9, 0)};
    FakeTimers timers;
    // "good" accounts pass, "refused" ones are invalid credentials, anything
    // else fails as unreachable.
    FakeSchedulerDirectory accounts{
        AccountTestResult::Failed,
        {{"good", AccountTestResult::Ok}, {"refused", AccountTestResult::InvalidCredentials}}};
    RecordingAlertRun alerts;
    // Looked at in Start alone, so a change takes effect with the next Start and not in a
    // scheduler that is already running. Setting it back to null brings the recording double back.
    AlertRun* otherAlertRun = nullptr;              // in place of ALERTS when set
    // Handed over in Start like the alert run, so it has to be set before Start for its lines to
    // be caught.
    std::function<void(const QString&)> traceSink;  // the trace; none when empty
    // Its run takes place on the scheduler's worker thread. WaitStarted lets a test go on once the
    // run has begun, and Release lets a held run end, so a test can act while a report is still
    // being made.
    GatedReportRun reports;
    QStringList warnings;
    std::unique_ptr<CTollwickDlg> dlg;

    // An empty name gives the folder of the logs itself. The path has to match the one the
    // scheduler derives from its data root, as tests plant logs here for it to read and look here
    // for what it wrote.
    QString Backup(const QString& name) const { return JoinPath({root.Path(), "Temp Data", "OKZTR Backup", name}); }
    QString AlertLog() const { return Backup("OKZEAlertlogfile"); }
    QString ScheduleLog() const { return Backup("OKZESchlogfile"); }

    // Builds the scheduler from the fixture's doubles and runs its start-up. When one exists
    // already, the new one is constructed first, the assignment then destroys the old one, and
    // OnInitDialog follows last. The logs are thus read back after the former scheduler is gone,
    // as in a restart. Warnings and recorded runs belong to the fixture and are carried over, so a
    // test that counts them per case must clear them.
    void Start(bool withReports = true)
    {
        TollwickServices services;
        services.clock = &clock;
        services.timers = &timers;
        services.directory = &accounts;
        services.alertRun = otherAlertRun ? otherAlertRun : &alerts;
        services.reportRun = withReports ? &reports : nullptr;
        services.dataRoot = root.Path();
        services.programFolder = root.Path();
        services.warn = [this](const QString& line) { warnings << line; };
        services.trace = traceSink;
        dlg = std::make_unique<CTollwickDlg>(services);
        dlg->OnInitDialog();
    }
    // Moves the clock before the event, as the visit judges what is due by the clock's time. The
    // event is handed in directly, whether or not the timer is armed, so a test can make two
    // visits in a row without the schedule timer between them.
    void Visit(const QDateTime& now)
    {
        clock.Set(now);
        dlg->OnTimer(kTimerVisit);
    }
    // A domain that is alerted whenever its time has come.
    DomainFiles GoodDomain(const QString& name, const QString& hour = "10", const QString& minute = "05")
    {
        // Passes the checks of a visit: an account the directory double accepts, a switch of
        // exactly "1" and settings with an alert time. With the default of 10:05 a visit at 09:00
        // tests the account but finds no alert due; a test that wants the alert at once passes an
        // earlier time. Callers break one of the three files to see which check stops the domain.
        DomainFiles d = MakeDomain(root.Path(), name);
        d.WriteAccount("good");
        d.WriteSwitch("1");
        d.WriteNotification(SimpleNotification(hour, minute));
        return d;
    }
    // Opens the gate first, so that a worker still held in the report run can come to its end
    // while the scheduler and the doubles it uses are alive. Destroying the scheduler with the
    // gate shut would leave that worker with nothing to let it finish.
    void TearDown() override
    {
        reports.Release();
        dlg.reset();
    }
};

// A log with no runs is one line, the day, ended by a line feed and stored as UTF-16LE. The timer
// map is compared as a whole, so this also proves that the schedule timer is not armed yet: it
// follows the first visit. The first delay is 10000, while later visits are armed with 30000.
TEST_F(TollwickDlgTest, StartUpCreatesTheFoldersAndBothLogsAndArmsTimer1)
{
    Start();
    EXPECT_TRUE(QFileInfo(Backup("")).isDir());
    EXPECT_EQ(ReadFileBytes(AlertLog()), Utf16LeBytes("June052014\n"));
    EXPECT_EQ(ReadFileBytes(ScheduleLog()), Utf16LeBytes("June052014\n"));
    EXPECT_EQ(timers.armed, (QMap<int, int>{{kTimerVisit, 10000}}));
    EXPECT_TRUE(dlg->AlertRuns().isEmpty());
    EXPECT_EQ(dlg->AlertDay(), At(5, 9, 0));
}

// The two run objects are built directly, without a scheduler, so the columns must come from their
// own construction and not from OnInitDialog.
TEST_F(TollwickDlgTest, EachRunOwnsItsGridsCreatedWithTheirColumns)
{
    DispatchingMailSender mailer;
    const CScheduledReports reportRun({&clock, &accounts, &mailer, {}, {}});
    const ReportTable& failures = reportRun.Grids().Grid(ReportKind::RecentLogonFailures);
    EXPECT_EQ(failures.ColumnTitles(),
              (QStringList{"Name", "OU Name", "Email Address", "Bad Password Time", "Password Last Set",
                           "Days Since Password Set", "Password Expiry Date"}));
    // Columns count from 0, so 6 is the last of the seven titles above, "Password Expiry Date". A
    // column put in before it would shift this index.
    EXPECT_EQ(failures.Column(6).width, 200);
    const DailyAlertRun alertRun(clock, accounts, mailer);
    EXPECT_EQ(alertRun.MailStatusGrid().Column(3).title, QStringLiteral("Status (SendEmail)"));
    EXPECT_EQ(alertRun.AdminAlertGrid().ColumnCount(), 0);
}

// The lists show the newest run on top, while the log is in the order of the runs: A then B in the
// file gives B then A in the list. The alert log holds names alone, so the run times come back
// empty; a schedule line holds its four fields and comes back whole.
TEST_F(TollwickDlgTest, TodaysLogsAreReadBackAndLeftAsTheyAre)
{
    // Reading ends at the empty line, so C does not become a row. Start-up must still leave the
    // file byte for byte as it was, C included, as its first line names today.
    const QByteArray alertBytes = Utf16LeBytes("June052014\nA\nB\n\nC\n");
    const QByteArray scheduleBytes = Utf16LeBytes("June052014\nDOM`Weekly report`Weekly`09:30\nDOM`x`Daily`10:00\n");
    WriteFileBytes(AlertLog(), alertBytes);
    WriteFileBytes(ScheduleLog(), scheduleBytes);
    Start();
    EXPECT_EQ(dlg->AlertRuns(), (QList<AlertRunRow>{{"B", ""}, {"A", ""}}));
    EXPECT_EQ(dlg->ScheduleRuns(),
              (QList<ScheduleRunRow>{{"DOM", "x", "Daily", "10:00"}, {"DOM", "Weekly report", "Weekly", "09:30"}}));
    EXPECT_EQ(ReadFileBytes(AlertLog()), alertBytes);
    EXPECT_EQ(ReadFileBytes(ScheduleLog()), scheduleBytes);
}

// Two ways to have no usable log of today: a first line with another day, and a file of no bytes,
// which has no first line at all. Both end as today's day line alone, and the run of yesterday
// must not hold back today's alert.
TEST_F(TollwickDlgTest, LogsOfAnotherDayOrEmptyAreRewrittenWithToday)
{
    WriteFileBytes(AlertLog(), Utf16LeBytes("June042014\nA\n"));
    WriteFileBytes(ScheduleLog(), QByteArray());
    Start();
    EXPECT_TRUE(dlg->AlertRuns().isEmpty());
    EXPECT_TRUE(dlg->ScheduleRuns().isEmpty());
    EXPECT_EQ(ReadFileBytes(AlertLog()), Utf16LeBytes("June052014\n"));
    EXPECT_EQ(ReadFileBytes(ScheduleLog()), Utf16LeBytes("June052014\n"));
}

// The order ignores case: by character codes GAMMA would come before beta. The name with a line
// feed is left out; the alert log keeps one domain name a line, so such a name would be read back
// as two runs. The plain file is left out because a domain is a folder.
TEST_F(TollwickDlgTest, DomainFoldersInAStableOrderWithoutFilesOrUnusableNames)
{
    MakeDomain(root.Path(), "beta");
    MakeDomain(root.Path(), "Alpha");
    MakeDomain(root.Path(), "GAMMA");
    MakeDomain(root.Path(), "bad\nname");
    WriteFileBytes(JoinPath({root.Path(), "info", "afile"}), "x");
    Start();
    EXPECT_EQ(dlg->GetDomainFolders(), (QStringList{"Alpha", "beta", "GAMMA"}));
}

// Tells how far a visit got by two marks: whether the account was tested and whether the alert
// ran. Missing connection settings stop it before the test. With the other faults the account is
// tested all the same, so the switch and the notification settings do not save the domain its
// account test. The switch counts as on for exactly "1", with no blank cut off on either side.
TEST_F(TollwickDlgTest, EachCheckOfTheVisitPassesTheDomainOver)
{
    struct Case {
        const char* what;
        std::function<void(const DomainFiles&)> setUp;
        bool tested;  // the account test was reached
        bool alerted;
    } cases[] = {
        {"all in order", [](const DomainFiles&) {}, true, true},
        {"no connection settings",
         [](const DomainFiles& d) {
             QFile::remove(JoinPath({d.folder, "AdsSetting", "AdsSettingFile"}));
         },
         false, false},
        {"wrong password", [](const DomainFiles& d) { d.WriteAccount("refused"); }, true, false},
        {"server not reachable", [](const DomainFiles& d) { d.WriteAccount("down"); }, true, false},
        {"switch 0", [](const DomainFiles& d) { d.WriteSwitch("0"); }, true, false},
        {"switch with a blank before", [](const DomainFiles& d) { d.WriteSwitch(" 1"); }, true, false},
        {"switch with a blank after", [](const DomainFiles& d) { d.WriteSwitch("1 "); }, true, false},
        {"switch file missing",
         [](const DomainFiles& d) {
             QFile::remove(JoinPath({d.folder, "AdsCheckinfo", "AdsCheckinfofile"}));
         },
         true, false},
        {"switch file named in other case",
         [](const DomainFiles& d) {
             // The usual name is removed first, so the switch can be found only under the
             // upper-case name. On a file system that tells case apart this needs a search that
             // ignores case, not a plain open.
             QFile::remove(JoinPath({d.folder, "AdsCheckinfo", "AdsCheckinfofile"}));
             d.WriteSwitch("1", "ADSCHECKINFOFILE");
         },
         true, true},
        {"no notification file",
         [](const DomainFiles& d) {
             QFile::remove(JoinPath({d.folder, "AlertSetting", "NotificationFile"}));
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The logs go along with the domains. The first case records CORP for 5 June, and had its
        // log stayed, the next Start would read the row back and hold the alert back for a reason
        // the case does not test.
        QDir(JoinPath(root.Path(), "info")).removeRecursively();
        QDir(JoinPath(root.Path(), "Temp Data")).removeRecursively();
        const DomainFiles d = GoodDomain("CORP", "09", "00");
        c.setUp(d);
        accounts.tested.clear();
        alerts.runs.clear();
        warnings.clear();
        Start();
        Visit(At(5, 9, 0));
        EXPECT_EQ(accounts.tested.size(), c.tested ? 1 : 0);
        EXPECT_EQ(alerts.runs.size(), c.alerted ? 1u : 0u);
        EXPECT_EQ(dlg->AlertRuns().size(), c.alerted ? 1 : 0);
        // Holds for a pass that ends early as well: if a domain that fails a check left the
        // schedule timer unarmed, the two timers would stop taking turns and no later visit would
        // come.
        EXPECT_EQ(timers.armed.value(kTimerSchedule), 30000);  // every pass ends with timer 2
        // A domain not configured yet is no fault (next test).
        EXPECT_EQ(warnings.filter("notification settings"), QStringList());
    }
}

// A domain as the console adds it (switched on, no notification settings
// yet) is traced, not warned of, and leaves the day's warning of its kind to
// settings that are there but cannot be read, said with what stands there.
TEST_F(TollwickDlgTest, OnlyNotificationSettingsThatCannotBeReadAreWarnedOf)
{
    // The reader refuses links below the program's data root: this one.
    qputenv("OSTRIK_DATA_DIR", root.Path().toLocal8Bit());
    // The environment belongs to the whole process, so the variable must go even when an ASSERT
    // leaves the test early; later tests would otherwise run with a data root that has been
    // deleted.
    const auto restore = qScopeGuard([] { qunsetenv("OSTRIK_DATA_DIR"); });
    struct Case {
        const char* what;
        std::function<void(const DomainFiles&)> setUp;  // after the settings file was removed
        QString at;                                     // below the domain's folder: what stands there
        QString says;                                   // what it is and what it stands for
    } unreadable[] = {
        {"a link to nothing in its place",
         [](const DomainFiles& d) {
             // A link to nothing counts as missing for a check that follows links, as
             // QFile::exists does. The domain would then pass for one not configured yet, with a
             // trace and no warning, which is what this case rules out.
             ASSERT_TRUE(
                 QFile::link(JoinPath(d.folder, "nowhere"), JoinPath({d.folder, "AlertSetting", "NotificationFile"})));
         },
         "AlertSetting/NotificationFile", "is a symbolic link, where its notification settings file belongs"},
        {"a file in place of its folder",
         [](const DomainFiles& d) {
             ASSERT_TRUE(QDir(JoinPath(d.folder, "AlertSetting")).removeRecursively());
             ASSERT_TRUE(WriteFileBytes(JoinPath(d.folder, "AlertSetting"), "x"));
         },
         "AlertSetting", "is a file, where a folder on the way to its notification settings file belongs"},
        {"a link to nothing in place of its folder",
         [](const DomainFiles& d) {
             ASSERT_TRUE(QDir(JoinPath(d.folder, "AlertSetting")).removeRecursively());
             ASSERT_TRUE(QFile::link(JoinPath(d.folder, "nowhere"), JoinPath(d.folder, "AlertSetting")));
         },
         "AlertSetting", "is a symbolic link, where a folder on the way to its notification settings file belongs"},
        {"a FIFO in its place",
         [](const DomainFiles& d) {
             ASSERT_TRUE(MakeFifo(JoinPath({d.folder, "AlertSetting", "NotificationFile"})));
         },
         "AlertSetting/NotificationFile", "is a FIFO, where its notification settings file belongs"},
    };
    QStringList traces;
    for (const Case& c : unreadable) {
        SCOPED_TRACE(c.what);
        QDir(JoinPath(root.Path(), "info")).removeRecursively();
        const DomainFiles d = GoodDomain("CORP", "09", "00");
        ASSERT_TRUE(QFile::remove(JoinPath({d.folder, "AlertSetting", "NotificationFile"})));
        warnings.clear();
        traces.clear();
        // The sink has to be set before Start, which passes it on. It writes into the list of this
        // test, which is emptied for each case, so the count of two below covers this case's
        // visits alone.
        traceSink = [&traces](const QString& line) { traces << line; };
        Start();
        // Four visits by one scheduler on one day, with the alert time of 09:00 reached in each.
        // The first two find no settings file and give two traces and no warning. The fault is
        // then put in place while the scheduler runs, and the last two give one warning between
        // them. Had the missing file used up the day's warning, the fault would have stayed
        // unsaid.
        Visit(At(5, 9, 0));
        Visit(At(5, 9, 1));
        EXPECT_EQ(warnings, QStringList());
        EXPECT_EQ(traces.filter("visit \"CORP\": connected; no notification settings yet").size(), 2);
        c.setUp(d);
        Visit(At(5, 9, 2));
        Visit(At(5, 9, 3));
        const QString warning =
            "warning: domain \"CORP\": \"" + JoinPath(d.folder, c.at) + "\" " + c.says + "; no alert is sent";
        EXPECT_EQ(warnings, QStringList({warning}));
        EXPECT_TRUE(alerts.runs.empty());
    }
}

// Something that is not a plain file where the connection settings or the
// alerts' switch belong, or a link in place of the domain's folder, stops the
// domain's mail: said once a day, naming the domain and what is there. A
// switch that is simply missing is a domain switched off, and no fault.
TEST_F(TollwickDlgTest, WhatStandsInPlaceOfADomainsFilesIsSaidOnceADay)
{
    // The reader refuses links below the program's data root: this one.
    qputenv("OSTRIK_DATA_DIR", root.Path().toLocal8Bit());
    const auto restore = qScopeGuard([] { qunsetenv("OSTRIK_DATA_DIR"); });
    // Lies outside the data root, so the links made below lead out of it. What they point at is
    // good where a case says so, which shows that the link itself is refused and not its content.
    const TempDir outside;
    const QString account = "AdsSetting/AdsSettingFile";
    const QString onOff = "AdsCheckinfo/AdsCheckinfofile";
    const QString stopsAll = "; no alert or scheduled report of the domain is sent";
    const QString switchedOff = "; it reads as switched off, so no alert of the domain is sent";
    struct Case {
        const char* what;
        QString file;  // below the domain's folder; replaced by what SET_UP makes
        std::function<bool(const QString& path)> setUp;
        QString warning;  // after "warning: domain "CORP": "<domain folder>/"; empty: none
    } cases[] = {
        {"a FIFO at the connection settings", account, MakeFifo,
         account + "\" is a FIFO, where its connection settings file belongs" + stopsAll},
        {"a socket at the connection settings", account, MakeSocket,
         account + "\" is a socket, where its connection settings file belongs" + stopsAll},
        {"a link to a good file at the connection settings", account,
         [&](const QString& path) {
             // Copies the settings of the domain OTHER, as CORP's own file has been removed by the
             // time this runs. OTHER must therefore be created before the set-up is called.
             const QString good = outside.FilePath("AdsSettingFile");
             return QFile::copy(JoinPath(root.Path(), "info/OTHER/" + account), good) && QFile::link(good, path);
         },
         account + "\" is a symbolic link, where its connection settings file belongs" + stopsAll},
        {"a FIFO at the switch", onOff, MakeFifo,
         onOff + "\" is a FIFO, where its alerts' switch file belongs" + switchedOff},
        {"a socket at the switch", onOff, MakeSocket,
         onOff + "\" is a socket, where its alerts' switch file belongs" + switchedOff},
        {"a link to a switch that is on", onOff,
         [&](const QString& path) {
             return QFile::copy(JoinPath(root.Path(), "info/OTHER/" + onOff), outside.FilePath("on")) &&
                    QFile::link(outside.FilePath("on"), path);
         },
         onOff + "\" is a symbolic link, where its alerts' switch file belongs" + switchedOff},
        {"a link in place of the switch's folder", onOff,
         [&](const QString& path) {
             // The path is that of the switch file, and its whole folder is swapped for a link.
             // The warning must then name the folder AdsCheckinfo, the first thing on the way that
             // is wrong, and not the file below it.
             const QString folder = QFileInfo(path).absolutePath();
             return QDir(folder).removeRecursively() && QFile::link(outside.Path(), folder);
         },
         "AdsCheckinfo\" is a symbolic link, where a folder on the way to its alerts' switch file belongs" +
             switchedOff},
        {"no switch at all", onOff, [](const QString&) { return true; }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(JoinPath(root.Path(), "info")).removeRecursively();
        warnings.clear();
        alerts.runs.clear();
        GoodDomain("OTHER", "09", "00");  // alerted all the same
        const DomainFiles d = GoodDomain("CORP", "09", "00");
        const QString path = JoinPath(d.folder, c.file);
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(c.setUp(path));
        Start();
        Visit(At(5, 9, 0));
        Visit(At(5, 9, 1));
        // One run from two visits: OTHER is alerted at 09:00 and recorded, so 09:01 does not alert
        // it again. CORP, which has the same alert time, must not appear.
        ASSERT_EQ(alerts.runs.size(), 1u);
        EXPECT_EQ(alerts.runs[0].alert.domainFolder, "OTHER");
        if (c.warning.isEmpty()) {
            EXPECT_EQ(warnings, QStringList());
            continue;
        }
        const QString warning = "warning: domain \"CORP\": \"" + d.folder + "/" + c.warning;
        EXPECT_EQ(warnings, QStringList{warning});
        // This visit also clears the way for the next case. It leaves a log of 6 June that names
        // OTHER, and the next Start reads it with the clock still on that day. The visit on 5 June
        // then counts as a change of day, the row is dropped and OTHER is alerted again. The
        // warnings start afresh because each case has a new scheduler.
        Visit(At(6, 9, 0));  // a new day: said again
        EXPECT_EQ(warnings, QStringList({warning, warning}));
    }

    // A folder link in place of the domain's folder: its files are not read
    // through it, the listing still names it, and the visit says what is there.
    QDir(JoinPath(root.Path(), "info")).removeRecursively();
    warnings.clear();
    alerts.runs.clear();
    const DomainFiles real = GoodDomain("REAL", "09", "00");
    const QString linked = JoinPath(root.Path(), "info/CORP");
    // Moves a complete, working domain out of the root and puts a link named CORP in its place. If
    // the files were read through the link, the alert would run at 09:00, so an empty list of runs
    // proves that they were not.
    ASSERT_TRUE(QDir().rename(real.folder, outside.FilePath("CORP")));
    ASSERT_TRUE(QFile::link(outside.FilePath("CORP"), linked));
    Start();
    EXPECT_EQ(dlg->GetDomainFolders(), QStringList{"CORP"});
    Visit(At(5, 9, 0));
    Visit(At(5, 9, 1));
    EXPECT_TRUE(alerts.runs.empty());
    EXPECT_EQ(warnings, QStringList{"warning: domain \"CORP\": \"" + linked +
                                    "\" is a symbolic link, where the domain's folder belongs" + stopsAll});
}

// The bytes of a file the console would never write in place of a settings
// file: a fixed run of pseudo-random bytes.
QByteArray RandomBytes(int size)
{
    std::mt19937 random(20141105);
    QByteArray bytes;
    for (int i = 0; i < size; ++i) bytes.append(char(random() & 0xFF));
    return bytes;
}

// What cannot be used, and would stop a domain's alerts (or every domain's)
// without a word, is said once a day, naming the file and what is wrong;
// the other domain is alerted all the same. A plain file under info/ is no
// domain, and no fault.
TEST_F(TollwickDlgTest, WhatCannotBeUsedIsSaidOnceADayAndTheOtherDomainIsAlerted)
{
    qputenv("OSTRIK_DATA_DIR", root.Path().toLocal8Bit());
    const auto restore = qScopeGuard([] { qunsetenv("OSTRIK_DATA_DIR"); });
    const QString onOff = "AdsCheckinfo/AdsCheckinfofile";
    const QString settings = "AlertSetting/NotificationFile";
    const QStringList good = SimpleNotification("09", "00");
    const auto cutAt = [](const QStringList& lines, qsizetype count) {
        return Utf16LeBytes(lines.mid(0, count).join('\n'));
    };
    // One fault and the words it must cause. The member "says" may hold %1 for the path the fault
    // was put at. An empty "says" expects silence and ends the case after the first day, so the
    // cases that stop every domain need their text filled in before they are run.
    struct Case {
        const char* what;
        QString file;                                    // below CORP's folder; "" for the folder itself
        std::function<bool(const QString& path)> setUp;  // makes what stands at the path
        QString says;                                    // after "warning: domain "CORP": "; empty: nothing said
        bool everyDomain = false;                        // the setup stops the other domain too
    };
    const QString off =
        ", not the \"1\" or \"0\" the console writes; it reads as switched off, so no alert of the "
        "domain is sent";
    // Writes the text as UTF-16LE, the encoding a switch or settings file is read in. The returned
    // function keeps its own copy of the text, as it is called long after this one has returned.
    const auto holds = [&](const QString& text) {
        return [text](const QString& path) { return WriteFileBytes(path, Utf16LeBytes(text)); };
    };
    // Writes the bytes as they are given, for the cases where the encoding is the fault. The ASCII
    // bytes of "1\n" are an example: two bytes that as UTF-16LE would be one unrelated character,
    // so the warning has to show them as 8-bit text.
    const auto bytes = [](const QByteArray& content) {
        return [content](const QString& path) { return WriteFileBytes(path, content); };
    };
    const QString unusable = "alerts are switched on, but the notification settings file \"%1\" cannot be used: ";
    const QString noAlert = "; no alert is sent";
    const QString stopsAll = "; no alert or scheduled report of the domain is sent";
    const Case cases[] = {
        {"a switch with a blank before the 1", onOff, holds(" 1"), "\"%1\" holds \" 1\"" + off},
        {"a switch with a line end kept", onOff, holds("1\r"), "\"%1\" holds \"1\r\"" + off},
        {"an empty switch", onOff, holds(""), "\"%1\" holds nothing" + off},
        {"a switch of other bytes", onOff, bytes(QByteArray(100, 'A')),
         "\"%1\" holds \"" + QString(40, QChar('A')) + "...\" as 8-bit text, not as UTF-16LE" + off},
        {"a switch written by echo 1", onOff, bytes("1\n"),
         "\"%1\" holds \"1\n\" as 8-bit text, not as UTF-16LE" + off},
        {"a switch with a byte-order mark", onOff, bytes("\xFF\xFE" + Utf16LeBytes("1")),
         "\"%1\" holds a byte-order mark and then \"1\"" + off},
        {"a switch saved as UTF-8 with a byte-order mark", onOff,
         bytes("\xEF\xBB\xBF"
               "1\n"),
         "\"%1\" holds a byte-order mark and then \"1\n\" as 8-bit text, not as UTF-16LE" + off},
        {"a switch of UTF-16LE text with no NUL byte", onOff, holds("\u0661"), "\"%1\" holds \"\u0661\"" + off},
        {"settings with CRLF line ends", settings, bytes(Utf16LeBytes(good.join("\r\n"))),
         unusable + "its line ends are CRLF (from line 1 on), where the console ends each line with a line feed alone" +
             noAlert},
        {"an alert hour past the day", settings, holds(SimpleNotification("25", "00").join('\n')),
         "the alert time of \"%1\" (hour \"25\", minute \"00\") is no time of day, with an hour above 23 or a "
         "minute above 59: the alert time never comes, so no alert is sent; set the alert time again on the domain's "
         "Alert Configuration page and apply"},
        {"an alert minute past the day", settings, holds(SimpleNotification("23", "60").join('\n')),
         "the alert time of \"%1\" (hour \"23\", minute \"60\") is no time of day, with an hour above 23 or a "
         "minute above 59: the alert time never comes, so no alert is sent; set the alert time again on the domain's "
         "Alert Configuration page and apply"},
        {"settings of random bytes", settings, bytes(RandomBytes(400)),
         unusable + "line 1 holds half of a surrogate pair: it is not UTF-16LE text" + noAlert},
        {"settings cut in a character", settings, bytes(cutAt(good, 12).chopped(1)),
         unusable + "it ends in half a character (an odd number of bytes): it is cut short" + noAlert},
        {"settings cut before the OU line", settings, bytes(cutAt(good, 10)),
         unusable + "it ends before its OU line (line 12)" + noAlert},
        {"settings cut in an OU block", settings,
         bytes(cutAt(good.mid(0, 11) + QStringList{"[SELECTED]", "<", "Sales", "OU=Sales,DC=x"}, 15)),
         unusable + "the OU block that opens at line 13 has no closing \">\" at line 16" + noAlert},
        {"settings of zeros", settings, bytes(QByteArray(4096, '\0')),
         unusable + "line 1 holds a NUL character" + noAlert},
        {"settings with a huge line", settings, bytes(QByteArray(17 * 1024 * 1024, 'x')),
         unusable + "it is over 16 MiB long, far longer than the console ever writes one" + noAlert},
        {"a FIFO in place of the domain's folder", "", MakeFifo,
         "\"%1\" is a FIFO, where the domain's folder belongs" + stopsAll},
        {"a socket in place of the domain's folder", "", MakeSocket,
         "\"%1\" is a socket, where the domain's folder belongs" + stopsAll},
        {"a link to a FIFO in place of the domain's folder", "",
         [&](const QString& path) {
             // The FIFO stands beside the info folder, so that the link is the one odd thing
             // inside it. Following the link and opening the FIFO to read would wait for a writer,
             // which never comes here; the visit must judge the link itself.
             const QString fifo = JoinPath(root.Path(), "fifo");
             return MakeFifo(fifo) && QFile::link(fifo, path);
         },
         "\"%1\" is a symbolic link, where the domain's folder belongs" + stopsAll},
        {"a link to a device in place of the domain's folder", "",
         [](const QString& path) { return QFile::link("/dev/null", path); },
         "\"%1\" is a symbolic link, where the domain's folder belongs" + stopsAll},
        {"a plain file in place of the domain's folder", "", bytes("x"), ""},
    };
    const QString info = JoinPath(root.Path(), "info");
    // Here the member "file" is the absolute path of info and not a name below CORP's folder; the
    // loop that runs the cases tells the two apart by the leading slash.
    const Case everyDomain[] = {
        {"a FIFO in place of info", info, MakeFifo, "", true},
        {"a link to a FIFO in place of info", info,
         [&](const QString& path) {
             const QString fifo = JoinPath(root.Path(), "fifo");
             return MakeFifo(fifo) && QFile::link(fifo, path);
         },
         "", true},
        {"a file in place of info", info, bytes("x"), "", true},
    };
    const QString whatStands[] = {"a FIFO", "a symbolic link", "a file"};
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Fills in the expected text from the list of what stands there, by position. The two arrays
    // must keep the same order and length: a case added to one needs its word at the same place in
    // the other.
    for (qsizetype i = 0; i < qsizetype(std::size(everyDomain)); ++i) {
        Case c = everyDomain[i];
        c.says = "\"" + info + "\" is " + whatStands[i] +
                 ", where the folder of the domains belongs; no alert or scheduled report of any domain is sent";
        all.push_back(c);
    }
    for (const Case& c : all) {
        SCOPED_TRACE(c.what);
        // The case before may have left info as a folder, a FIFO, a link or a plain file. The
        // first call clears a folder and the second what is not one. The FIFO beside it goes as
        // well, since two pairs of cases make it anew and mkfifo fails on a path that exists.
        QDir(info).removeRecursively();
        QFile::remove(info);
        QFile::remove(JoinPath(root.Path(), "fifo"));
        warnings.clear();
        alerts.runs.clear();
        GoodDomain("OTHER", "09", "00");
        const DomainFiles d = GoodDomain("CORP", "09", "00");
        // Three places for a fault: CORP's folder itself for an empty name, info for an absolute
        // path, otherwise a file below CORP's folder. What stands there is removed next, so that
        // the set-up finds the place free.
        QString path = c.file.isEmpty() ? d.folder : c.file.startsWith('/') ? c.file : JoinPath(d.folder, c.file);
        if (c.everyDomain)
            ASSERT_TRUE(QDir(info).removeRecursively());
        else if (c.file.isEmpty())
            ASSERT_TRUE(QDir(d.folder).removeRecursively());
        else
            ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(c.setUp(path));
        Start();
        Visit(At(5, 9, 0));
        Visit(At(5, 9, 1));
        QStringList alerted;
        for (const RecordedAlert& run : alerts.runs) alerted << run.alert.domainFolder;
        // A fault in CORP must cost CORP's alert alone, and a fault at info stops both domains. In
        // the first kind OTHER is listed once, because its run at 09:00 is recorded before the
        // visit at 09:01.
        EXPECT_EQ(alerted, c.everyDomain ? QStringList() : QStringList{"OTHER"});
        if (c.says.isEmpty()) {
            EXPECT_EQ(warnings, QStringList());
            continue;
        }
        // When info itself is at fault there is no domain to name, so the line opens with the data
        // root. Saying it once for each domain is not possible then, as the domains cannot be
        // listed.
        const QString warning = c.everyDomain ? "warning: data root \"" + root.Path() + "\": " + c.says
                                              : "warning: domain \"CORP\": " + c.says.arg(path);
        EXPECT_EQ(warnings, QStringList{warning});
        Visit(At(6, 9, 0));  // a new day: said again
        EXPECT_EQ(warnings, QStringList({warning, warning}));
    }
}

// Settings that remind fewer or no users than their maker meant, while the
// alert still runs as it did: said once a day, naming what to change.
TEST_F(TollwickDlgTest, SettingsThatRemindNobodyAreSaidAndTheAlertRunsAsBefore)
{
    const QStringList good = SimpleNotification("09", "00");
    // The alert time is weighed in minutes of the day, so hour 10 and minute 75 give 600 + 75 =
    // 675, which is 11:15, and the alert still runs then. The like settings in the test before lie
    // past the day's last minute, 1439: 23 and 60 give 1440, 25 and 00 give 1500, so their time
    // never comes.
    struct Case {
        const char* what;
        QByteArray settings;
        QDateTime alertedAt;  // the first visit that runs the alert
        QString says;         // after "warning: domain "CORP"" (%1: the settings file)
    } cases[] = {
        {"no OU under [SELECTED]", Utf16LeBytes(good.mid(0, 11).join('\n') + "\n[SELECTED]\n"), At(5, 9, 0),
         ", alert: the OU selection (\"[SELECTED]\") names no OU, so the alert reminds nobody (the administrators' "
         "report lists nobody); choose the OUs again on the domain's Alert Configuration page and apply"},
        {"a minute above 59 that runs later", Utf16LeBytes(SimpleNotification("10", "75").join('\n')), At(5, 11, 15),
         ": the alert time of \"%1\" (hour \"10\", minute \"75\") is no time of day, with an hour above 23 or a minute "
         "above 59: the alert runs at 11:15; set the alert time again on the domain's Alert Configuration page and "
         "apply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(JoinPath(root.Path(), "info")).removeRecursively();
        // Both cases use CORP on the same day. The row the first one logged would be read back at
        // the next Start and keep the second alert from running.
        QFile::remove(AlertLog());
        warnings.clear();
        alerts.runs.clear();
        const DomainFiles d = GoodDomain("CORP", "09", "00");
        const QString path = JoinPath({d.folder, "AlertSetting", "NotificationFile"});
        ASSERT_TRUE(WriteFileBytes(path, c.settings));
        Start();
        Visit(At(5, 8, 59));
        EXPECT_TRUE(alerts.runs.empty());
        Visit(c.alertedAt);
        Visit(c.alertedAt.addSecs(60));
        EXPECT_EQ(alerts.runs.size(), 1u);
        // A text without %1 passes through replace unchanged, while QString::arg would log a
        // complaint about the missing place marker. The single expected line also covers the visit
        // before the alert time and the one a minute after it.
        EXPECT_EQ(warnings, QStringList("warning: domain \"CORP\"" + QString(c.says).replace("%1", path)));
    }
}

// A domain's folder the scheduler may not list or enter is said, not taken
// for a domain that is not configured.
TEST_F(TollwickDlgTest, ADomainFolderThatCannotBeListedIsSaidOnceADay)
{
    // The two modes fail in different ways. With 0 the folder cannot even be listed. With 0600 its
    // names can be read, but without the execute bit nothing below it can be opened, hence
    // "entered" in the second warning. One scheduler serves both, so each mode gets a day of its
    // own; on the same day the second warning could be held back as already said.
    const DomainFiles d = GoodDomain("CORP", "09", "00");
    Start();
    for (const mode_t mode : {mode_t(0), mode_t(0600)}) {
        SCOPED_TRACE(mode);
        warnings.clear();
        ASSERT_EQ(::chmod(QFile::encodeName(d.folder).constData(), mode), 0);
        {
            // Bound to the two visits by the block, and gone before the mode is set back. The
            // folder needs 0700 again for the next round and for the temporary root to be removed
            // at the end.
            const FileModesBind modes;
            ASSERT_TRUE(modes.Ok());
            Visit(At(5 + (mode == 0600 ? 1 : 0), 9, 0));
            Visit(At(5 + (mode == 0600 ? 1 : 0), 9, 1));
        }
        ::chmod(QFile::encodeName(d.folder).constData(), 0700);
        EXPECT_TRUE(alerts.runs.empty());
        EXPECT_EQ(warnings, QStringList("warning: domain \"CORP\": its folder \"" + d.folder +
                                        "\" is there, but it "
                                        "cannot be " +
                                        (mode == 0 ? "listed" : "entered") +
                                        ": Permission denied; no alert or scheduled report of the domain is sent "
                                        "until the scheduler may read it"));
    }
}

// A refusal is remembered together with the settings that were refused. Visits come about once a
// minute, and a directory with a lockout policy would soon lock an account that is tried with a
// wrong password each time.
TEST_F(TollwickDlgTest, ARefusedAccountIsNotTriedAgainUntilItsSettingsOrTheDayChange)
{
    const DomainFiles d = GoodDomain("CORP", "09", "00");
    d.WriteAccount("refused");
    Start();
    Visit(At(5, 9, 0));
    Visit(At(5, 9, 1));
    Visit(At(5, 9, 2));
    EXPECT_EQ(accounts.tested.size(), 1);

    // Same user, other password: the stored settings differ, so one new test is made, and its
    // refusal is remembered in turn.
    d.WriteAccount("refused", "another password");  // the administrator stored a new one
    Visit(At(5, 9, 3));
    EXPECT_EQ(accounts.tested.size(), 2);
    Visit(At(5, 9, 4));
    EXPECT_EQ(accounts.tested.size(), 2);

    // Midnight alone ends the memory of the refusal, well before the alert time of 09:00. The list
    // of alert runs behaves otherwise: it is rolled over when an alert time has come.
    Visit(At(6, 0, 0));  // a new day
    EXPECT_EQ(accounts.tested.size(), 3);

    d.WriteAccount("good", "another password");
    Visit(At(6, 9, 5));
    EXPECT_EQ(accounts.tested.size(), 4);
    EXPECT_EQ(alerts.runs.size(), 1u);
}

// Without the extra try, an account mended on the server, with the stored settings unchanged,
// would miss the day's alert. The exception is for the alert minute itself: 09:29 makes no test,
// 09:30 makes the second, and 09:31 falls back to the remembered refusal.
TEST_F(TollwickDlgTest, ARefusedAccountIsTriedAgainAtTheAlertMinuteSoTheAlertIsNotLost)
{
    DomainFiles d = GoodDomain("CORP", "09", "30");
    d.WriteAccount("refused");
    Start();
    Visit(At(5, 9, 0));
    Visit(At(5, 9, 29));
    EXPECT_EQ(accounts.tested.size(), 1);
    Visit(At(5, 9, 30));
    EXPECT_EQ(accounts.tested.size(), 2);
    Visit(At(5, 9, 31));
    EXPECT_EQ(accounts.tested.size(), 2);

    // The administrator hears of it once a day, without a password.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(
        warnings[0].startsWith("warning: domain \"CORP\": the account test of the stored directory account "
                               "failed: server \"dc.example\" refused the user name or password"))
        << warnings[0].toStdString();
    // The same fault on the next day is a second line, so the administrator is reminded daily. The
    // two failed tests of 5 June gave one line between them.
    Visit(At(6, 9, 30));
    EXPECT_EQ(warnings.size(), 2);
}

TEST_F(TollwickDlgTest, EveryFailedAccountTestIsWarnedOnceADayByItsCauseNamingDomainAndServer)
{
    struct Case {
        const char* domain;
        const char* user;
        BindFailureKind cause;
        const char* says;
    } cases[] = {
        {"REFUSED", "refused", BindFailureKind::RefusedCredentials, "refused the user name or password"},
        {"UNREACHABLE", "down", BindFailureKind::Unreachable, "could not be reached"},
        {"NOTLS", "plain", BindFailureKind::TlsRefused, "refused a TLS session"},
        {"UNTRUSTED", "untrusted", BindFailureKind::CertificateUntrusted, "is not trusted"},
        {"OTHERNAME", "othername", BindFailureKind::CertificateNameMismatch, "made out for another host name"},
        {"UNEXAMINED", "unexamined", BindFailureKind::TlsUnexamined, "could not be examined"},
        {"SLOWTLS", "slowtls", BindFailureKind::TlsStartTimedOut, "did not finish the TLS start in time"},
    };
    for (const Case& c : cases) {
        DomainFiles d = GoodDomain(c.domain);
        // Each password starts with "Pw-", a mark that occurs nowhere else in a warning, so one
        // search below shows whether a password got into the text. The server is named after the
        // user, which ties each line to its own domain's settings.
        d.WriteAccount(c.user, QStringLiteral("Pw-%1").arg(c.domain), QStringLiteral("dc.%1.example").arg(c.user));
        accounts.causeByUser.insert(c.user, c.cause);
    }
    Start();
    // The default alert time of 10:05 is not reached, so no alert adds to the warnings. Three
    // visits to seven failing domains must give seven lines and not twenty-one.
    for (int minute = 0; minute < 3; ++minute) Visit(At(5, 9, minute));
    ASSERT_EQ(warnings.size(), std::size(cases)) << warnings.join(QLatin1Char('\n')).toStdString();
    for (const Case& c : cases) {
        const QStringList lines = warnings.filter(QStringLiteral("domain \"%1\":").arg(c.domain));
        ASSERT_EQ(lines.size(), 1) << c.domain;
        EXPECT_TRUE(lines[0].startsWith("warning: ")) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("server \"dc.%1.example\"").arg(c.user)))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(c.says)) << lines[0].toStdString();
        EXPECT_FALSE(lines[0].contains(QStringLiteral("Pw-"))) << lines[0].toStdString();
    }

    // Another cause the same day is a new line; the same cause is not.
    accounts.causeByUser.insert("down", BindFailureKind::CertificateUntrusted);
    // The settings of "down" have not changed, yet the new cause is noticed: a server that could
    // not be reached is tested again on later visits, unlike one that refused the account. The
    // warning is held back by its cause, so the changed one is said and the repeat at 09:06 is
    // not.
    Visit(At(5, 9, 5));
    EXPECT_EQ(warnings.filter("domain \"UNREACHABLE\":").size(), 2);
    Visit(At(5, 9, 6));
    EXPECT_EQ(warnings.size(), std::size(cases) + 1);
}

TEST_F(TollwickDlgTest, TheAlertRunGetsTheFourteenTextsAndTheOUs)
{
    struct Case {
        QStringList lines;
        bool finalLineFeed;
        QStringList texts;
        QStringList ouNames, ouDNs;
    } cases[] = {
        {{"08",
          "30",
          "Yes",
          "Customtrue",
          "45",
          "a@x.com;b@x.com",
          "Dear user<br>bye",
          "T1",
          "No",
          "1",
          "30",
          "15",
          "2",
          "[SELECTED]",
          "<",
          "Sales",
          "OU=Sales,DC=x",
          ">",
          "<",
          "IT",
          "OU=IT,DC=x",
          ">",
          "",
          "<",
          "Late",
          "OU=Late,DC=x",
          ">"},
         true,
         {"CORP", "45", "[SELECTED]", "T1", "a@x.com;b@x.com", "Dear user<br>bye", "No", "Yes", "1", "", "30", "15",
          "2", ""},
         {"Sales", "IT"},
         {"OU=Sales,DC=x", "OU=IT,DC=x"}},
        {{"08", "30", "No", "Customfalse", "7", "", "", "T2", "Yes", "0", "3", "All"},
         false,
         {"CORP", "7", "All", "T2", "", "", "Yes", "No", "0", "3", "", "", "", ""},
         {},
         {}},
        {{"08", "30", "No", "Customfalse", "7", "", "", "T2", "Yes", "2", "9", "All"},
         false,
         {"CORP", "7", "All", "T2", "", "", "Yes", "No", "2", "", "", "", "", "9"},
         {},
         {}},
        // Any other rule text calls for no rule lines: line 11 is the OU line.
        {{"08", "30", "No", "Customfalse", "7", "", "", "T2", "Yes", "3", "All"},
         false,
         {"CORP", "7", "All", "T2", "", "", "Yes", "No", "3", "", "", "", "", ""},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts.join('|').toStdString());
        QDir(JoinPath(root.Path(), "info")).removeRecursively();
        GoodDomain("CORP").WriteNotification(c.lines, c.finalLineFeed);
        alerts.runs.clear();
        // The cases share one domain name and one day, so the log must go before Start or the run
        // of the case before would count as today's.
        QFile::remove(AlertLog());
        Start();
        Visit(At(5, 8, 30));
        ASSERT_EQ(alerts.runs.size(), 1u);
        const RecordedAlert& run = alerts.runs[0];
        EXPECT_EQ(AlertTexts(run.alert), c.texts);
        // The block named Late stands after an empty line and is not among the names: the reading
        // of OU blocks ends at the first empty line, as the reading of a day log does.
        EXPECT_EQ(run.alert.settings.m_ouScope.m_arrOUNames, c.ouNames);
        EXPECT_EQ(run.alert.settings.m_ouScope.m_arrOUDNs, c.ouDNs);
    }
}

// Walks one scheduler over a day change in both directions. The day rolls over at a visit that
// finds the alert time reached on a date other than the stored one, earlier or later, so a clock
// set back from 6 to 5 June alerts again and does not wait until the old date returns.
TEST_F(TollwickDlgTest, TheAlertRunsOnceADayAtItsTime)
{
    GoodDomain("CORP", "10", "05");
    Start();
    struct Step {
        QDateTime now;
        size_t runsAfter;
    } steps[] = {
        {At(5, 10, 4), 0}, {At(5, 10, 5), 1}, {At(5, 10, 5), 1},  {At(5, 10, 6), 1},  {At(5, 23, 59), 1},
        {At(6, 0, 1), 1},  // a new day, before the alert time: nothing rolls over yet
        {At(6, 10, 4), 1}, {At(6, 10, 5), 2}, {At(6, 10, 30), 2}, {At(5, 10, 30), 3},  // the clock set back a day rolls
                                                                                       // over as well
    };
    for (const Step& s : steps) {
        Visit(s.now);
        EXPECT_EQ(alerts.runs.size(), s.runsAfter) << s.now.toString(Qt::ISODate).toStdString();
    }
    // One row is left after three runs, as a roll-over empties the list before the new run is
    // recorded. The run time is the hour and minute of the visit that ran the alert, 10:30, and
    // not the alert time of 10:05.
    EXPECT_EQ(dlg->AlertRuns(), (QList<AlertRunRow>{{"CORP", "1030"}}));
    EXPECT_EQ(ReadFileBytes(AlertLog()), Utf16LeBytes("June052014\nCORP\n"));
}

// The pause is the base times 2 to the power of (failures - 1), held at 60 times the base. Six
// failures give 60000 x 32 = 1920000; the seventh would give a factor of 64 and is held at
// 3600000. The case of 1000 failures shows that the doubling must not be carried out that many
// times, as no integer type could hold the result.
TEST(AlertRetryPauseTest, DoublesFromTheBaseUpToSixtyTimesIt)
{
    const struct {
        int base, failures;
        qint64 pause;
    } cases[] = {{60000, 1, 60000},   {60000, 2, 120000},   {60000, 3, 240000},     {60000, 6, 1920000},
                 {60000, 7, 3600000}, {60000, 30, 3600000}, {60000, 1000, 3600000}, {1000, 4, 8000}};
    for (const auto& c : cases)
        EXPECT_EQ(AlertRetryPauseMs(c.base, c.failures), c.pause) << c.base << " " << c.failures;
}

// A run whose every mail failed is not recorded and is tried again after 1,
// 2, 4 ... minutes; a run that goes through ends the pauses, and a new day
// starts without them.
TEST_F(TollwickDlgTest, ARunWithNoMailAcceptedIsTriedAgainAfterAGrowingPause)
{
    GoodDomain("CORP", "10", "05");
    Start();
    // Stays in force for each later run until it is changed, so one setting makes the whole row of
    // tries fail.
    alerts.result = kAlertRunNoMailAccepted;
    // Sets the seconds exactly, as the steps test both sides of each pause: one second before it
    // ends there is no run, and at its end there is. The pause counts from the try that failed,
    // not from the alert time.
    const auto at = [](int d, int h, int mi, int s) { return QDateTime(QDate(2014, 6, d), QTime(h, mi, s)); };
    struct Step {
        QDateTime now;
        size_t runsAfter;
    } steps[] = {
        {at(5, 10, 5, 0), 1},                           // fails: next try at 10:06:00
        {at(5, 10, 5, 59), 1},  {at(5, 10, 6, 0), 2},   // fails: 2 minutes, 10:08:00
        {at(5, 10, 7, 59), 2},  {at(5, 10, 8, 0), 3},   // 4 minutes
        {at(5, 10, 11, 59), 3}, {at(5, 10, 12, 0), 4},  // 8 minutes
        {at(5, 10, 19, 59), 4}, {at(5, 10, 20, 0), 5},  // 16 minutes
        {at(5, 10, 35, 59), 5}, {at(5, 10, 36, 0), 6},  // 32 minutes
        {at(5, 11, 7, 59), 6},  {at(5, 11, 8, 0), 7},   // 60 minutes, not 64
        {at(5, 12, 7, 59), 7},  {at(5, 12, 8, 0), 8},   // and 60 from then on
    };
    for (const Step& s : steps) {
        Visit(s.now);
        EXPECT_EQ(alerts.runs.size(), s.runsAfter) << s.now.toString(Qt::ISODate).toStdString();
    }
    EXPECT_TRUE(dlg->AlertRuns().isEmpty());

    // The next day's alert is not held back by yesterday's failures.
    Visit(at(6, 10, 5, 0));
    // This ninth run fails too, but it counts as the first failure of the new day. The next try is
    // thus due after one minute, at 10:06:00, and the visit at 10:05:30 finds the pause still
    // running.
    EXPECT_EQ(alerts.runs.size(), 9u);
    Visit(at(6, 10, 5, 30));
    EXPECT_EQ(alerts.runs.size(), 9u);

    // The server is back: the run goes through, is recorded, and the pauses end.
    alerts.result = kAlertRunDone;
    // The alert is recorded with the time of the try that went through. From here on it is the
    // recorded row that keeps it from running again, not a pause.
    Visit(at(6, 10, 6, 0));
    EXPECT_EQ(alerts.runs.size(), 10u);
    EXPECT_EQ(dlg->AlertRuns(), (QList<AlertRunRow>{{"CORP", "1006"}}));
    Visit(at(6, 10, 7, 0));
    EXPECT_EQ(alerts.runs.size(), 10u);
}

// A scheduler started after the alert time catches up, unless the log shows that the alert already
// ran. The two orders differ: the new run is put on top of the list but at the end of the log.
TEST_F(TollwickDlgTest, AnAlertTimeAlreadyPassedAtStartRunsOnTheFirstVisitUnlessTheLogNamesIt)
{
    GoodDomain("CORP", "08", "00");
    GoodDomain("SALES", "08", "00");
    WriteFileBytes(AlertLog(), Utf16LeBytes("June052014\nSALES\n"));
    Start();
    Visit(At(5, 9, 0));
    ASSERT_EQ(alerts.runs.size(), 1u);
    EXPECT_EQ(alerts.runs[0].alert.domainFolder, QStringLiteral("CORP"));
    EXPECT_EQ(dlg->AlertRuns(), (QList<AlertRunRow>{{"CORP", "0900"}, {"SALES", ""}}));
    EXPECT_EQ(ReadFileBytes(AlertLog()), Utf16LeBytes("June052014\nSALES\nCORP\n"));
}

// The row read back has no run time to compare with the alert minute, so an empty run time must
// count as run today. Treating it as unknown would send the alert's mails twice.
TEST_F(TollwickDlgTest, ARestartWithinTheAlertMinuteDoesNotAlertAgain)
{
    GoodDomain("CORP", "10", "05");
    Start();
    Visit(At(5, 10, 5));
    ASSERT_EQ(alerts.runs.size(), 1u);
    Start();  // a restart in the same minute: the row comes back from the log without a run time
    EXPECT_EQ(dlg->AlertRuns(), (QList<AlertRunRow>{{"CORP", ""}}));
    Visit(At(5, 10, 5));
    EXPECT_EQ(alerts.runs.size(), 1u);
    EXPECT_EQ(ReadFileBytes(AlertLog()), Utf16LeBytes("June052014\nCORP\n"));
}

// A run during which the program is told to stop: it did its work as far as
// it got.
class StoppedAlertRun final : public AlertRun {
public:
    // Keeps a reference to the fixture's pointer, not to a scheduler, because this run is made
    // before Start builds the scheduler that will call it. The pointer is followed during the run,
    // when the scheduler is there.
    explicit StoppedAlertRun(std::unique_ptr<CTollwickDlg>& scheduler) : m_scheduler(scheduler) {}
    int RunAlert(RunContext&, const DomainAlert& alert) override
    {
        domains << alert.domainFolder;
        // Asks for the stop from inside the run and then returns the result of a completed one.
        // The scheduler must look at the stop request as well as at the result, or it would record
        // an alert that reached part of its users.
        m_scheduler->RequestStop();
        return kAlertRunDone;
    }
    QStringList domains;

private:
    std::unique_ptr<CTollwickDlg>& m_scheduler;
};

TEST_F(TollwickDlgTest, AnAlertRunCutByAStopIsNotRecordedAndRunsAfterTheRestart)
{
    GoodDomain("CORP", "08", "00");
    GoodDomain("SALES", "08", "00");
    StoppedAlertRun stopped(dlg);
    otherAlertRun = &stopped;
    Start();
    Visit(At(5, 9, 0));
    EXPECT_EQ(stopped.domains, QStringList{"CORP"});  // no further domain is visited
    EXPECT_TRUE(dlg->AlertRuns().isEmpty());
    EXPECT_EQ(ReadFileBytes(AlertLog()), Utf16LeBytes("June052014\n"));

    otherAlertRun = nullptr;
    // The stop was asked of the old scheduler object, so the new one starts without it. Both
    // domains are alerted now, CORP for the second time, as neither was recorded before the stop.
    Start();
    Visit(At(5, 9, 1));
    ASSERT_EQ(alerts.runs.size(), 2u);
    EXPECT_EQ(alerts.runs[0].alert.domainFolder, QStringLiteral("CORP"));
    EXPECT_EQ(ReadFileBytes(AlertLog()), Utf16LeBytes("June052014\nCORP\nSALES\n"));
}

// The process-wide stop cuts the run's connections before it reaches the
// scheduler object: the failure that follows is the stop's, not warned of.
class ProcessStopAlertRun final : public AlertRun {
public:
    int RunAlert(RunContext& context, const DomainAlert& alert) override
    {
        // Sets the stop of the whole process and not that of the scheduler object, so WarnOnce has
        // to check the former too before it passes a line on.
        ok::RequestStop();
        context.WarnOnce(alert.domainFolder, WarningKind::FailedQuery, "the user query failed");
        return kAlertRunFailed;
    }
};

TEST_F(TollwickDlgTest, AFailureAfterTheProcessWideStopIsNotWarnedOf)
{
    GoodDomain("CORP", "08", "00");
    ProcessStopAlertRun cut;
    otherAlertRun = &cut;
    // The request outlives this test's scheduler, since it belongs to the process. Left standing,
    // it would stop the schedulers of later tests and silence their warnings.
    const auto restore = qScopeGuard([] { ok::CancelStopRequest(); });
    Start();
    warnings.clear();
    Visit(At(5, 9, 0));
    EXPECT_EQ(warnings, QStringList()) << warnings.join('\n').toStdString();
    EXPECT_TRUE(dlg->AlertRuns().isEmpty());
}

// The alert mails and the scheduled reports are kept in archives of their own:
// each broken one is said once a day, however many mails miss it.
class CopiesNotKeptAlertRun final : public AlertRun {
public:
    int RunAlert(RunContext& context, const DomainAlert& alert) override
    {
        const QString& F = alert.domainFolder;
        // Four mails without a copy, but two archives. The first pair differs in the mail and the
        // second in the schedule, so neither of these can be what the once-a-day rule goes by. It
        // has to tell the alert archive from the schedule archive, and the first line of each pair
        // is the one that is said.
        WarnCopyNotKept(context, F, "alert", "Notification", "\"AlertDatafiles/CORP/Success\" is a FIFO");
        WarnCopyNotKept(context, F, "alert", "Status", "\"AlertDatafiles/CORP/Success\" is a FIFO");
        WarnCopyNotKept(context, F, "schedule \"A\"", "Report", "\"ScheduleDatafile/CORP\" is a FIFO");
        WarnCopyNotKept(context, F, "schedule \"B\"", "Report", "\"ScheduleDatafile/CORP\" is a FIFO");
        return kAlertRunDone;
    }
};

TEST_F(TollwickDlgTest, EachArchiveThatKeptNoCopyIsSaidOnceADay)
{
    GoodDomain("CORP", "08", "00");
    CopiesNotKeptAlertRun run;
    otherAlertRun = &run;
    Start();
    warnings.clear();
    Visit(At(5, 9, 0));
    ASSERT_EQ(warnings.size(), 2) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].contains("domain \"CORP\", alert: the copy of the mail \"Notification\""));
    EXPECT_TRUE(warnings[1].contains("domain \"CORP\", schedule \"A\": the copy of the mail \"Report\""));
}

// IsAlertDue takes the alert time and the present time as minutes of the day; 10 * 60 + 5 is 605,
// or 10:05. It does more than answer: when a run made before the alert time no longer counts, its
// row is removed, so that the coming run can be recorded. Hence each case also checks the number
// of rows.
TEST_F(TollwickDlgTest, IsAlertDueTable)
{
    struct Case {
        QString runTime;
        qint64 now;
        bool due;
        int rowsAfter;
    } cases[] = {
        {"1005", 10 * 60 + 5, false, 1},  // ran in this very minute
        {"1005", 10 * 60 + 6, false, 1},  // ran earlier today
        {"", 10 * 60 + 5, false, 1},      // read back from today's log
        {"", 10 * 60 + 6, false, 1},
        {"0930", 10 * 60 + 5, true, 0},  // the alert time was moved to this minute after a run
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runTime.toStdString() + " " + std::to_string(c.now));
        QFile::remove(AlertLog());
        Start();
        EXPECT_TRUE(dlg->IsAlertDue("CORP", 10 * 60 + 5, c.now));  // empty list
        WriteFileBytes(AlertLog(), Utf16LeBytes("June052014\nOTHER\n"));
        Start();
        EXPECT_TRUE(dlg->IsAlertDue("CORP", 10 * 60 + 5, c.now));  // rows of other domains only
        GoodDomain("CORP", "09", "30");
        // Turns the run time into a clock time: "1005" gives 10 and 05. The domain's own alert
        // time is 09:30, so a visit at either run time of the table runs the alert and leaves a
        // row with just that time. An empty run time cannot come from a visit; it needs a log that
        // is read back by a further Start.
        clock.Set(QDateTime(QDate(2014, 6, 5), QTime(c.runTime.isEmpty() ? 9 : c.runTime.left(2).toInt(),
                                                     c.runTime.isEmpty() ? 30 : c.runTime.mid(2).toInt())));
        QFile::remove(AlertLog());
        Start();
        if (c.runTime.isEmpty()) {
            WriteFileBytes(AlertLog(), Utf16LeBytes("June052014\nCORP\n"));
            Start();
        } else {
            dlg->OnTimer(kTimerVisit);
        }
        ASSERT_EQ(dlg->AlertRuns().size(), 1);
        ASSERT_EQ(dlg->AlertRuns()[0].runTime, c.runTime);
        // A run at 09:30 is older than the alert time of 10:05, so that alert is still owed. A run
        // at 10:05, or a row from the log, settles the day.
        EXPECT_EQ(dlg->IsAlertDue("CORP", 10 * 60 + 5, c.now), c.due);
        EXPECT_EQ(dlg->AlertRuns().size(), c.rowsAfter);
        QDir(JoinPath(root.Path(), "info")).removeRecursively();
    }
}

// At rest one timer is armed at a time: a visit arms the schedule timer, and the schedule timer
// arms the next visit. Comparing the whole map shows that the timer that fired is no longer armed.
TEST_F(TollwickDlgTest, TheTimersAlternateAndTheWorkerStartsOnlyWhenNoneRuns)
{
    Start();
    Visit(At(5, 9, 0));  // no domains: the pass ends at once
    EXPECT_EQ(timers.armed, (QMap<int, int>{{kTimerSchedule, 30000}}));
    dlg->OnTimer(kTimerSchedule);
    EXPECT_EQ(timers.armed, (QMap<int, int>{{kTimerVisit, 30000}}));
    reports.WaitStarted(1);
    EXPECT_TRUE(dlg->IsScheduleRunning());

    // Still running at the next timer 2 a day later: no second worker, but the
    // schedule day rolls over all the same.
    ScheduleRunRow row{"CORP", "Weekly", "Daily", "09:00"};
    // Written behind the scheduler's back, so the rewritten file below proves that the roll-over
    // replaced the log on disk and not just the list in memory.
    WriteFileBytes(ScheduleLog(), Utf16LeBytes("June052014\nCORP`Weekly`Daily`09:00\n"));
    Visit(At(6, 9, 0));
    // The visit at 09:00 leaves the schedule day alone; the schedule timer at 09:01 moves it,
    // which is why the stored time is 09:01. Were the roll-over tied to the start of a worker, one
    // long report would keep yesterday's runs in force.
    clock.Set(At(6, 9, 1));
    dlg->OnTimer(kTimerSchedule);
    EXPECT_EQ(reports.started, 1);
    EXPECT_EQ(dlg->ScheduleDay(), At(6, 9, 1));
    EXPECT_EQ(ReadFileBytes(ScheduleLog()), Utf16LeBytes("June062014\n"));

    reports.Release();
    ASSERT_TRUE(dlg->Shutdown(std::chrono::seconds(10)));
    EXPECT_FALSE(dlg->IsScheduleRunning());
}

// A schedule run is decided and recorded in two calls, with the making of the report between them.
// IsScheduleDue hands out the day it decided on, and RecordScheduleRun takes that day back and
// refuses it once the schedule day has moved on. Filing by the clock would put the 23:59 run of 5
// June under 6 June and so suppress that day's own run.
TEST_F(TollwickDlgTest, ARunIsRecordedUnderTheDayItWasDecided)
{
    const ScheduleRunRow late{"CORP", "Nightly", "Daily", "23:59"};
    const ScheduleRunRow early{"CORP", "Morning", "Daily", "00:00"};
    QDate lateDay;
    reports.body = [&](RunContext& d) { ASSERT_TRUE(d.IsScheduleDue(late, At(5, 23, 59), &lateDay)); };
    clock.Set(At(5, 23, 59));
    Start();
    dlg->OnTimer(kTimerSchedule);
    reports.WaitStarted(1);
    EXPECT_EQ(lateDay, QDate(2014, 6, 5));

    // Midnight passes while the report is being made; timer 2 rolls the day over.
    clock.Set(At(6, 0, 0));
    dlg->OnTimer(kTimerSchedule);
    EXPECT_FALSE(dlg->RecordScheduleRun(lateDay, late));  // that day is over
    EXPECT_TRUE(dlg->ScheduleRuns().isEmpty());
    EXPECT_EQ(ReadFileBytes(ScheduleLog()), Utf16LeBytes("June062014\n"));

    // Decided on the new day before timer 2 had rolled it over: the decision
    // itself rolls over, so the run is not wiped by a later roll-over.
    clock.Set(At(7, 0, 0));
    // The schedule day is still 6 June when this decision is made on the 7th, so IsScheduleDue has
    // to roll over first. The schedule timer afterwards finds the day already current and keeps
    // the row.
    QDate earlyDay;
    ASSERT_TRUE(dlg->IsScheduleDue(early, clock.Now(), &earlyDay));
    EXPECT_EQ(earlyDay, QDate(2014, 6, 7));
    EXPECT_TRUE(dlg->RecordScheduleRun(earlyDay, early));
    dlg->OnTimer(kTimerSchedule);
    EXPECT_FALSE(dlg->IsScheduleDue(early, clock.Now()));
    EXPECT_TRUE(dlg->IsScheduleDue(late, clock.Now()));
    EXPECT_EQ(ReadFileBytes(ScheduleLog()), Utf16LeBytes("June072014\nCORP`Morning`Daily`00:00\n"));
}

TEST_F(TollwickDlgTest, RecordsFromBothThreadsAreNeitherLostNorMixed)
{
    GoodDomain("CORP", "00", "00");
    Start();
    QDate day;
    // Asks about a made-up row just to learn the current schedule day, which the worker needs for
    // its records to be accepted.
    ASSERT_TRUE(dlg->IsScheduleDue({"D", "S", "Daily", "x"}, clock.Now(), &day));
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) dlg->RecordScheduleRun(day, {"D", QString::number(i), "Daily", "10:00"});
    });
    // Each visit goes through the alert side while the worker appends to the schedule side. The
    // alert time of 00:00 has passed in all twenty visits, so the single run counted at the end
    // also shows that the recorded row held under this load.
    for (int i = 0; i < 20; ++i) Visit(At(5, 9, i));
    worker.join();
    const auto log = ReadRunLog(ScheduleLog());
    // Both places are counted, as a lost update could hit one alone: the log has 200 lines in the
    // order of recording, and the list has 200 rows. The join above must come first, or the counts
    // could be taken too early.
    ASSERT_TRUE(log.has_value());
    EXPECT_EQ(log->lines.size(), 200);
    EXPECT_EQ(log->lines.first(), QStringLiteral("D`0`Daily`10:00"));
    EXPECT_EQ(dlg->ScheduleRuns().size(), 200);
    EXPECT_EQ(alerts.runs.size(), 1u);
}

// A report run that throws: the journal hears of it once a day, without -v.
TEST_F(TollwickDlgTest, AReportRunThatBreaksOffIsWarnedOfOnceADay)
{
    // Thrown on the worker thread, where an exception that leaves the thread's function would end
    // the whole program through std::terminate. The scheduler has to catch it there and turn it
    // into a warning.
    reports.body = [](RunContext&) { throw std::runtime_error("out of room"); };
    Start();
    // The second pass shows two things: a broken run leaves the way free for a new worker, and its
    // like warning is not said again that day. The loop waits up to ten seconds for the worker, as
    // its end comes with no event a test could wait on here.
    for (int pass = 0; pass < 2; ++pass) {
        dlg->OnTimer(kTimerSchedule);
        for (int waited = 0; dlg->IsScheduleRunning() && waited < 10000; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(dlg->IsScheduleRunning());
    }
    EXPECT_EQ(warnings, QStringList({"warning: the scheduled report run broke off (out of room); the entries it did "
                                     "not record run again at the next run"}));
}

TEST_F(TollwickDlgTest, ShutdownStopsTheTimersAndJoinsTheWorker)
{
    Start();
    dlg->OnTimer(kTimerSchedule);
    reports.WaitStarted(1);
    // False means that the worker did not end within the time given. The stop itself stands all
    // the same: the timers are already off and the request is set, so the caller may ask again
    // later, as is done below once the gate is open.
    EXPECT_FALSE(dlg->Shutdown(std::chrono::milliseconds(50)));  // still making its report
    EXPECT_TRUE(timers.armed.isEmpty());
    EXPECT_TRUE(dlg->StopRequested());
    reports.Release();
    EXPECT_TRUE(dlg->Shutdown(std::chrono::seconds(10)));
    dlg->OnTimer(kTimerVisit);  // a late event re-arms nothing
    dlg->OnTimer(kTimerSchedule);
    EXPECT_TRUE(timers.armed.isEmpty());
    EXPECT_EQ(reports.started, 1);
}

// The services are filled in by hand, since Start puts in an alert run in any case. A due alert
// that nothing can carry out must stay out of the list and the log, because a row there means that
// the alert ran.
TEST_F(TollwickDlgTest, WithoutAnAlertRunADueAlertIsNotRecorded)
{
    GoodDomain("CORP", "08", "00");
    TollwickServices services;
    services.clock = &clock;
    services.timers = &timers;
    services.directory = &accounts;
    services.dataRoot = root.Path();
    QStringList trace;
    services.trace = [&trace](const QString& line) { trace << line; };
    dlg = std::make_unique<CTollwickDlg>(services);
    dlg->OnInitDialog();
    Visit(At(5, 9, 0));
    EXPECT_TRUE(dlg->AlertRuns().isEmpty());
    EXPECT_EQ(ReadFileBytes(AlertLog()), Utf16LeBytes("June052014\n"));
    EXPECT_TRUE(trace.contains("visit \"CORP\": connected; alert due, but this build has no alert run"));
    // Without a report run the timer event must start no thread at all, so there is nothing to
    // wait for before the check.
    dlg->OnTimer(kTimerSchedule);
    EXPECT_FALSE(dlg->IsScheduleRunning());  // no report run: no worker
}

}  // namespace
}  // namespace ok::tollwick

namespace ok::tollwick {
namespace {

TEST_F(TollwickDlgTest, ALogThatCannotBeWrittenIsReportedAndTheListKeepsTheRun)
{
    GoodDomain("CORP", "08", "00");
    TollwickServices services;
    services.clock = &clock;
    services.timers = &timers;
    services.directory = &accounts;
    services.alertRun = &alerts;
    services.dataRoot = root.Path();
    services.warn = [this](const QString& line) { warnings << line; };
    dlg = std::make_unique<CTollwickDlg>(services);
    dlg->OnInitDialog();
    // Done after OnInitDialog, which has just written the log. With a folder at that path neither
    // an append nor a rebuilt file can take its place, so recording the run is sure to fail.
    ASSERT_TRUE(QFile::remove(AlertLog()));
    ASSERT_TRUE(QDir().mkpath(AlertLog()));  // a folder where the log should be
    Visit(At(5, 9, 0));
    // The row is kept in memory although the log has no trace of it. It keeps this scheduler from
    // alerting again today, while a restart has nothing to read back, which is what the warning
    // tells the administrator.
    EXPECT_EQ(dlg->AlertRuns(), (QList<AlertRunRow>{{"CORP", "0900"}}));
    ASSERT_EQ(warnings.size(), 1);
    // Said as a warning of the day, with what a restart would do.
    EXPECT_TRUE(
        warnings[0].startsWith("warning: domain \"CORP\", alert: the run could not be recorded in the alert "
                               "log: "))
        << warnings[0].toStdString();
    EXPECT_TRUE(
        warnings[0].endsWith("; a restart today runs the alert again, and every mail of the run that the mail "
                             "ledger could not record goes out again, so free the space (or mend the file) before "
                             "a restart"))
        << warnings[0].toStdString();
}

TEST_F(TollwickDlgTest, TheLogsAreNotWrittenThroughALinkedFolder)
{
    // The data root of the program is the scheduler object's.
    qputenv("OSTRIK_DATA_DIR", root.Path().toLocal8Bit());
    const auto restore = qScopeGuard([] { qunsetenv("OSTRIK_DATA_DIR"); });
    GoodDomain("CORP", "08", "00");
    Start();
    const TempDir outside;
    const QString backup = JoinPath({root.Path(), "Temp Data", "OKZTR Backup"});
    // The folder is swapped after Start, which has created it with both logs. The check for links
    // must therefore be made at the time of writing; one made at start-up would have passed.
    ASSERT_TRUE(QDir(backup).removeRecursively());
    ASSERT_TRUE(QFile::link(outside.Path(), backup));
    Visit(At(5, 9, 0));
    EXPECT_EQ(dlg->AlertRuns(), (QList<AlertRunRow>{{"CORP", "0900"}}));  // the list keeps the run
    // The target of the link must stay empty. A log that came into being there would show that the
    // path was followed out of the data root.
    EXPECT_TRUE(QDir(outside.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    ASSERT_FALSE(warnings.isEmpty());
    EXPECT_TRUE(warnings.last().contains("symbolic link")) << warnings.last().toStdString();
}

}  // namespace
}  // namespace ok::tollwick
