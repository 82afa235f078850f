// The wizard's schedule run by the real scheduler: a domain on the test
// domain controller, the schedule added through the scheduled-reports page
// and the wizard (two OUs chosen in the OU picker), then the real Tollwick
// with short timer periods mails the reports to the test SMTP server. A
// second test changes the schedule in the wizard and the next run follows.

#include "OstrikKestrana/schedules/CDomainSchedule.h"
#include "OstrikKestrana/settings/CEnumOUs.h"
#include "OstrikKestrana/controls/CGenericListCtrl.h"
#include "ScheduleTestKit.h"
#include "support/Fixtures.h"
#include "support/gui/FindChild.h"
#include "tollwick/alert/AlertRunTestKit.h"
#include "tollwick/reports/MimeParts.h"

#include "platform/Folders.h"
#include "platform/TimeTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <csignal>

namespace ok::console {
namespace {

using namespace ok::test;

// Upper limit in milliseconds for one wait, not a fixed pause. WaitForTrace starts a new timer on
// each call, so waits that follow one another each get the full 90 seconds.
constexpr int kWaitMs = 90000;
constexpr qint64 kDay = 86400;
// Used twice in SetUp, and both uses must agree: as an argument of the password policy and as the
// number of days subtracted from a user's planned expiry to get the date the password was set.
constexpr int kPsoDays = 60;

// One run of the real scheduler with short timer periods; its trace on stderr.
class Tollwick {
public:
    // Starts from the system environment so the child keeps what it needs to run, then overrides
    // single variables. This has to happen before start(), because a process gets its environment
    // when it is launched. The outcome goes into started, since a constructor cannot use the fatal
    // ASSERT macros; the tests assert on it.
    Tollwick(const QString& dataRoot, const QString& dcCa, const QString& smtpCa)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("OSTRIK_DATA_DIR", dataRoot);
        env.insert("OSTRIK_SMTP_CA_FILE", smtpCa);
        env.insert("LDAPTLS_CACERT", dcCa);
        env.insert("OK_TOLLWICK_PERIODS_MS", "200,500,500");
        m_process.setProcessEnvironment(env);
        m_process.setProgram(JoinPath(qEnvironmentVariable("OK_PROGRAM_DIR"), QStringLiteral("Tollwick")));
        m_process.setArguments({"-v"});
        m_process.start();
        started = m_process.waitForStarted(10000);
    }
    // Asks the process to end with SIGTERM and kills it only if it is still running after 15
    // seconds. The last wait collects a killed process before m_process is destroyed; after a
    // normal exit it returns at once. The destructor can therefore block for about 20 seconds, but
    // no scheduler outlives its scope.
    ~Tollwick()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
            if (!m_process.waitForFinished(15000)) m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Waits until the trace holds LINE at least COUNT times.
    bool WaitForTrace(const QString& line, int count, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            // Output accumulates over calls, so the count covers everything read since the process
            // started, not just what arrived during this call. A caller waiting for one more
            // occurrence has to raise its count.
            output += QString::fromLocal8Bit(m_process.readAllStandardError());
            if (output.count(line) >= count) return true;
            // Tested after reading and counting, so text that came in just before the timeout or
            // the process's exit still counts. An exit ends the wait early instead of using up the
            // timeout.
            if (timer.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning) return false;
            // No event loop runs here, so this call is what moves data out of the process's pipes.
            // QProcess reads standard output by default, so trace on standard error does not cut
            // the wait short; the loop simply looks again about every 200 ms.
            m_process.waitForReadyRead(200);
        }
    }
    bool started = false;
    QString output;

private:
    QProcess m_process;
};

// Makes comparisons independent of the order in which the OUs were listed: "b;a" and "a;b" both
// give {a, b}.
QStringList SortedOus(const QString& ouText)
{
    QStringList names = ouText.split(QChar(u';'));
    names.sort();
    return names;
}

// Keeps the order of the formats given: "X" with the defaults gives X.CSV, X.HTML, X.PDF. The
// tests compare whole lists, so a missing, extra or misplaced attachment name fails them.
QStringList InFormats(const QString& title, const QStringList& formats = {"CSV", "HTML", "PDF"})
{
    QStringList names;
    for (const QString& format : formats) names << title + "." + format;
    return names;
}

// A domain on the test DC: three OUs with their users under one parent OU,
// and a data root with the domain's settings tree and mail account. The
// scheduler's daily alert is switched off, so only schedules send mail.
class ScheduleDomain : public ::testing::Test {
protected:
    // Builds the directory from the outside in: parent OU, child OUs, users, the group naming
    // those users as members, then the policy on the group. Each step uses names or DNs from the
    // one before. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(dc.IsUp() && smtp.IsUp());
        // Tests of this fixture run as separate processes at the same time.
        tag = "sw" + QString::number(QDateTime::currentMSecsSinceEpoch() % 10000000) + "p" +
              QString::number(QCoreApplication::applicationPid());
        // Taken once, in whole seconds, so that the dates of all users are measured from the same
        // moment.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
        parent = dc.AddOu(dc.baseDn, tag);
        ASSERT_FALSE(parent.isEmpty());
        // The order matters: ous[0], ous[1] and ous[2] are a, b and c, and both the planned users
        // and the tests pick OUs by index.
        for (const char* ou : {"a", "b", "c"}) {
            ous << dc.AddOu(parent, tag + ou);
            ASSERT_FALSE(ous.last().isEmpty());
        }
        struct Planned {
            QString who;
            int ou;
            std::optional<qint64> toExpiry;  // none: must change at next logon
            int uac = 512;
        };
        // Each report gets a user who must appear and one who must not. For never-expiring and
        // must-change passwords the pairs differ by OU (a against c). soonb and farb share OU b
        // and differ only in days left, 10 against 45, on either side of the 30-day window.
        // 0x10200 is the default 512 plus 0x10000, the userAccountControl flag for a password that
        // never expires.
        const std::vector<Planned> planned = {
            {"neva", 0, 20 * kDay, 0x10200}, {"musta", 0, std::nullopt},      {"soonb", 1, 10 * kDay},
            {"farb", 1, 45 * kDay},          {"nevc", 2, 20 * kDay, 0x10200}, {"mustc", 2, std::nullopt},
        };
        std::vector<TestUser> users;
        QString members;
        for (const Planned& p : planned) {
            TestUser u;
            u.ou = ous[p.ou];
            u.name = tag + p.who;
            u.mail = u.name + "@oktest.lan";
            u.userAccountControl = p.uac;
            // Works back from the expiry wanted: soonb is to expire in 10 days under a 60-day
            // policy, so its password was set 50 days ago; farb's 45 days give 15 days ago. A
            // pwdLastSet of 0 is how Active Directory marks a password that must be changed at
            // next logon.
            u.pwdLastSet = p.toExpiry ? FileTimeOf(now.addSecs(*p.toExpiry).addDays(-kPsoDays)) : 0;
            users.push_back(u);
            members += "member: CN=" + u.name + "," + u.ou + "\n";
        }
        ASSERT_TRUE(dc.AddUsers(users));
        // A password settings object applies to users or global groups, not to OUs, so the users
        // of all three OUs are gathered in one group that receives it.
        const QString group = "CN=" + tag + "g," + parent;
        ASSERT_TRUE(dc.Ldif("dn: " + group + "\nchangetype: add\nobjectClass: group\nsAMAccountName: " + tag + "g\n" +
                            members));
        ASSERT_FALSE(dc.CreatePso(tag + "pso", 5, kPsoDays).isEmpty());
        ASSERT_TRUE(dc.ApplyPso(tag + "pso", group));

        AlertDomainSetup setup;
        setup.account = {dc.realm, dc.adminUpn, dc.adminPassword, dc.host};
        UseFixtureMailAndRules(&setup, smtp, tag + "admins@oktest.lan", OuScope::All(), "00", "00");
        setup.notification.m_strNotifyAdmin = "No";
        setup.notification.m_strNotifyUsers = "No";
        F = WriteAlertDomain(root.Path(), setup);
        ASSERT_FALSE(F.isEmpty());
        console = std::make_unique<ScheduleConsole>(dc.realm, root.Path());
        console->t.Services().programFolder = qEnvironmentVariable("OK_PROGRAM_DIR");
        // Set for the test process itself, where the console's pages and dialogs run. Tollwick's
        // constructor sets the same variable for the scheduler from its own argument.
        qputenv("LDAPTLS_CACERT", dc.caFile.toLocal8Bit());
        // Carries the tag, so it is unique to this test. Mails are fetched and counted by
        // recipient, which keeps tests running at the same time from counting each other's mails.
        recipient = tag + "reports@oktest.lan";
    }
    void TearDown() override
    {
        // Parent is empty when SetUp stopped before the OU existed, and then there is nothing to
        // delete. Otherwise the OUs, users and group go with it, as they were all created below
        // it.
        if (!parent.isEmpty()) dc.DeleteSubtree(parent);
    }

    // Answers the OU picker: waits for the directory's OUs and ticks the rows
    // of the DNs given.
    void AnswerOuPicker(const QStringList& dns)
    {
        // The answer runs later, when the dialog opens and this method has returned, so the DNs
        // are captured by value.
        console->t.runner.Answer([dns](QDialog& dialog) {
            auto& picker = dynamic_cast<CEnumOUs&>(dialog);
            EXPECT_TRUE(picker.WaitForOUs());
            QTreeWidget* list = picker.List();
            int ticked = 0;
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = list->topLevelItem(i);
                const bool wanted = dns.contains(row->text(1), Qt::CaseInsensitive);
                // Rows that are not wanted are unticked explicitly, so a choice already shown when
                // a schedule is modified does not carry over.
                row->setCheckState(0, wanted ? Qt::Checked : Qt::Unchecked);
                ticked += wanted ? 1 : 0;
            }
            // Fails when a wanted DN has no row in the list, which would otherwise only show up
            // later as a report with missing users.
            EXPECT_EQ(ticked, dns.size());
            // Preset to Rejected so that an OK handler that refuses and leaves the dialog open is
            // reported as such. Only a handler that really accepts changes the result.
            dialog.setResult(QDialog::Rejected);
            picker.OnBnClickedOk();
            return dialog.result();
        });
    }

    // A time of day N minutes ago as the entries store it; none close to midnight.
    static std::optional<std::pair<int, int>> MinutesAgo(int n)
    {
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime then = now.addSecs(-60 * n);
        // At 00:01, two minutes ago is 23:59 of the day before, so there is no value. After 23:57
        // there is none either, because the run could pass midnight and the day and weekday of the
        // entries would no longer be today's.
        if (then.date() != now.date() || now.time() > QTime(23, 57)) return std::nullopt;
        return std::pair{then.time().hour(), then.time().minute()};
    }

    const SambaFixture& dc = SambaFixture::Get();
    const SmtpFixture& smtp = SmtpFixture::Get();
    TempDir root;
    QString tag, parent, F, recipient;
    QStringList ous;
    // Created in SetUp once the settings tree is in root. Declared after root, so it is destroyed
    // before the folder it works on.
    std::unique_ptr<ScheduleConsole> console;
};

TEST_F(ScheduleDomain, TheWizardsScheduleIsMailedByTheScheduler)
{
    const auto daily = MinutesAgo(2);
    const auto weekly = MinutesAgo(1);
    if (!daily || !weekly) GTEST_SKIP() << "too close to midnight";
    const QDate today = QDate::currentDate();

    CDomainSchedule page(console->t.Services());
    page.LoadDomainSchedules(F);
    ConsoleTestServices& t = console->t;
    AnswerWizard(t.runner, [&](CScheduledReportSheet& sheet) {
        ChooseKind(sheet, ReportKind::NeverExpires);
        ChooseKind(sheet, ReportKind::ChangeAtNextLogon);
        ChooseKind(sheet, ReportKind::SoonToExpire, 3);  // 30 days
        // Queued before the click, because the click opens the picker and needs its answer ready.
        // The daily and weekly dialogs below follow the same order.
        AnswerOuPicker({ous[0], ous[1]});
        Click(sheet.m_pageReportType, "selectOUs");
        // The picker lists the OUs in the directory's order.
        EXPECT_EQ(SortedOus(FindChildOrFail<QLineEdit>(sheet.m_pageReportType, "selectedOUs")->text()),
                  (QStringList{tag + "a", tag + "b"}));
        EXPECT_TRUE(NextPage(sheet)) << t.sink.Texts().join("|").toStdString();
        // The start date lies years back and the time two minutes back, so the entry is already in
        // force and due when the scheduler starts.
        AnswerDaily(t.runner, daily->first, daily->second, QDate(2014, 1, 1));
        Click(sheet.m_pageEntries, "daily");
        AnswerWeekly(t.runner, weekly->first, weekly->second, QDate(2014, 1, 1),
                     {EnglishWeekdayShortName(today.dayOfWeek())});
        Click(sheet.m_pageEntries, "weekly");
        FillEntriesPage(sheet, "Nightly " + tag, "", {"CSV", "PDF", "HTML"});
        EXPECT_TRUE(NextPage(sheet)) << t.sink.Texts().join("|").toStdString();
        FillEmailPage(sheet, "Report " + tag, recipient);
        EXPECT_TRUE(Finish(sheet)) << t.sink.Texts().join("|").toStdString();
    });
    // Opens the wizard, and only now does the answer above run. It refers to local variables,
    // which is fine because they all outlive this call.
    page.OnAddSchedule();
    ASSERT_EQ(page.Records().size(), 1u) << t.sink.Texts().join("|").toStdString();
    EXPECT_EQ(SortedOus(page.Records().front().m_strOUs), (QStringList{tag + "a", tag + "b"}));

    Tollwick tollwick(root.Path(), dc.caFile, smtp.caFile);
    ASSERT_TRUE(tollwick.started);
    // Both entries are due: one mail each.
    const StoredMails mails = smtp.WaitForMessages(2, kWaitMs, recipient);
    ASSERT_TRUE(mails) << tollwick.output.toStdString();
    ASSERT_EQ(mails.size(), 2u);
    for (const StoredMail& stored : mails) {
        const ParsedMail mail = ParseMail(stored.raw);
        EXPECT_EQ(mail.subject, "Report " + tag);
        EXPECT_EQ(AttachmentNames(mail), InFormats("Password Never Expire Users Report") +
                                             InFormats("Password Change At Next Logon Users Report") +
                                             InFormats("Soon To Expire Users Report"));
        const QString never = AttachmentText(mail, "Password Never Expire Users Report.CSV");
        // The line break before the name and the tab after it tie the match to a whole first
        // column, so a longer name that merely contains this one does not pass.
        EXPECT_TRUE(never.contains("\n" + tag + "neva\t")) << never.toStdString();
        EXPECT_FALSE(never.contains(tag + "nevc"));  // its OU was not chosen
        const QString must = AttachmentText(mail, "Password Change At Next Logon Users Report.CSV");
        EXPECT_TRUE(must.contains("\n" + tag + "musta\t"));
        EXPECT_FALSE(must.contains(tag + "mustc"));
        const QString soon = AttachmentText(mail, "Soon To Expire Users Report.CSV");
        EXPECT_TRUE(soon.contains("\n" + tag + "soonb\t")) << soon.toStdString();
        // farb is in a chosen OU, so only the 30-day window can keep it out: its password has 45
        // days left.
        EXPECT_FALSE(soon.contains(tag + "farb"));
        EXPECT_TRUE(AttachmentText(mail, "Soon To Expire Users Report.HTML").contains("<TD>" + tag + "soonb</TD>"));
        for (const MimeAttachment& a : mail.attachments) {
            if (a.fileName.endsWith(".PDF")) {
                EXPECT_TRUE(a.content.startsWith("%PDF-")) << a.fileName.toStdString();
            }
        }
    }
}

TEST_F(ScheduleDomain, AScheduleChangedInTheWizardIsRunAsChanged)
{
    const auto first = MinutesAgo(2);
    const auto changed = MinutesAgo(1);
    if (!first || !changed) GTEST_SKIP() << "too close to midnight";
    ConsoleTestServices& t = console->t;
    CDomainSchedule page(t.Services());
    page.LoadDomainSchedules(F);
    const QString name = "Changed " + tag;

    AnswerWizard(t.runner, [&](CScheduledReportSheet& sheet) {
        ChooseKind(sheet, ReportKind::NeverExpires);
        AnswerOuPicker({ous[0]});
        Click(sheet.m_pageReportType, "selectOUs");
        NextPage(sheet);
        AnswerDaily(t.runner, first->first, first->second, QDate(2014, 1, 1));
        Click(sheet.m_pageEntries, "daily");
        FillEntriesPage(sheet, name, "", {"CSV"});
        NextPage(sheet);
        FillEmailPage(sheet, "Before " + tag, recipient);
        Finish(sheet);
    });
    page.OnAddSchedule();
    ASSERT_EQ(page.Records().size(), 1u) << t.sink.Texts().join("|").toStdString();
    {
        // The inner scope ends this scheduler before the schedule is changed. The old version
        // cannot run again during the change, and two schedulers never share the data root.
        Tollwick tollwick(root.Path(), dc.caFile, smtp.caFile);
        ASSERT_TRUE(tollwick.started);
        const StoredMails before = smtp.WaitForMessages(1, kWaitMs, recipient);
        ASSERT_TRUE(before) << tollwick.output.toStdString();
        const ParsedMail mail = ParseMail(before[0].raw);
        EXPECT_EQ(mail.subject, "Before " + tag);
        EXPECT_EQ(AttachmentNames(mail), InFormats("Password Never Expire Users Report", {"CSV"}));
        // The server can hold the mail before the scheduler has traced the sending. Waiting for
        // the trace lets the scheduler get past that point before the end of the scope stops it.
        ASSERT_TRUE(tollwick.WaitForTrace("): mail sent", 1, kWaitMs)) << tollwick.output.toStdString();
    }

    // The change: another kind, OUs a and c, HTML only, the entry moved to a
    // later minute, a new subject.
    AnswerWizard(t.runner, [&](CScheduledReportSheet& sheet) {
        // The wizard opens with the stored choices, so the old kind has to be unticked; otherwise
        // both reports would be mailed. The 2 is the code of NeverExpires.
        SetChecked(sheet.m_pageReportType, "kind2", false);
        ChooseKind(sheet, ReportKind::ChangeAtNextLogon);
        AnswerOuPicker({ous[0], ous[2]});
        Click(sheet.m_pageReportType, "selectOUs");
        NextPage(sheet);
        auto* list = FindChildOrFail<QTreeWidget>(sheet.m_pageEntries, "entries");
        // The schedule was stored with a single entry, so row 0 is the one to change. It is
        // selected before modifyEntry is clicked.
        list->topLevelItem(0)->setSelected(true);
        AnswerDaily(t.runner, changed->first, changed->second, QDate(2014, 1, 1));
        Click(sheet.m_pageEntries, "modifyEntry");
        FillEntriesPage(sheet, name, "", {"HTML"});
        NextPage(sheet);
        FillEmailPage(sheet, "After " + tag, recipient);
        Finish(sheet);
    });
    page.OnModifySchedule();
    // One file with the same name shows that the change replaced the schedule and did not add a
    // second one.
    EXPECT_EQ(console->ScheduleFiles(), QStringList{name});

    Tollwick again(root.Path(), dc.caFile, smtp.caFile);
    ASSERT_TRUE(again.started);
    // The count includes the mail of the first run, which went to the same recipient. Two messages
    // therefore mean one new one, and after[1] is the mail to examine.
    const StoredMails after = smtp.WaitForMessages(2, kWaitMs, recipient);
    ASSERT_TRUE(after) << again.output.toStdString();
    // This object has its own empty output, so a count of 1 refers to this run and not to the
    // sending traced by the first scheduler.
    ASSERT_TRUE(again.WaitForTrace("): mail sent", 1, kWaitMs)) << again.output.toStdString();
    const ParsedMail mail = ParseMail(after[1].raw);
    EXPECT_EQ(mail.subject, "After " + tag);
    EXPECT_EQ(AttachmentNames(mail), InFormats("Password Change At Next Logon Users Report", {"HTML"}));
    const QString must = AttachmentText(mail, "Password Change At Next Logon Users Report.HTML");
    EXPECT_TRUE(must.contains("<TD>" + tag + "musta</TD>")) << must.toStdString();
    EXPECT_TRUE(must.contains("<TD>" + tag + "mustc</TD>"));
    // A few more cycles: nothing else goes out.
    ASSERT_TRUE(again.WaitForTrace("visit \"" + F + "\"", 6, kWaitMs)) << again.output.toStdString();
    // Read without waiting, since the visits above have already given the scheduler time to send
    // again. The two are the one mail of each run.
    EXPECT_EQ(smtp.Messages(recipient).size(), 2u);
}

}  // namespace
}  // namespace ok::console
