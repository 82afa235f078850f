// The main road through both programs, from an empty data root to the first
// reminder. The console's real windows run offscreen (modal answers come from
// the scripted dialog runner and message sink, never from files the test
// writes): the first-run page adds the test domain, the e-mail page stores
// the SMTP account and sends a test mail, the alert page sets the alert a
// minute ahead with a template made in the template editor, rule "1"
// (14/7/3) and two OUs from the OU picker, and the wizard adds a daily
// schedule. The real Tollwick, started by the console's own service check
// through the process backend, then does the day's work; a restart sends
// nothing twice.

#include "OstrikKestrana/controls/CGenericListCtrl.h"
#include "OstrikKestrana/domains/CDomainLeftPage.h"
#include "OstrikKestrana/domains/CDomainRightPage.h"
#include "OstrikKestrana/domains/CDomainView.h"
#include "OstrikKestrana/domains/CInitialADSSettingDlg.h"
#include "OstrikKestrana/domains/COstrikKestranaView.h"
#include "OstrikKestrana/domains/COstrikTabCtrl.h"
#include "OstrikKestrana/domains/NavigationTable.h"
#include "OstrikKestrana/reports/CReportPage.h"
#include "OstrikKestrana/schedules/CDomainSchedule.h"
#include "OstrikKestrana/settings/CDomainNotification.h"
#include "OstrikKestrana/settings/CEmailSetting_Add_Modify.h"
#include "OstrikKestrana/settings/CEnumOUs.h"
#include "OstrikKestrana/settings/EmailAccountChecks.h"
#include "OstrikKestrana/shell/CMainFrame.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/ProcessServiceBackend.h"
#include "schedules/ScheduleTestKit.h"
#include "support/Fixtures.h"
#include "support/TestFiles.h"
#include "support/gui/ConsoleTestServices.h"
#include "support/gui/FindChild.h"
#include "support/gui/ScopedConfigHome.h"
#include "tollwick/reports/MimeParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace ok::console {
namespace {

using namespace ok::test;

constexpr qint64 kMinute = 60, kDay = 86400;
constexpr int kPsoDays = 60;
constexpr int kWaitMs = 180000;

// Keeps the event loop turning (the console's workers report by queued
// calls) until DONE holds or the time is up.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
    return done();
}

QStringList SortedAttachmentNames(const ParsedMail& mail)
{
    QStringList names = AttachmentNames(mail);
    names.sort();
    return names;
}

// A report file's rows as cells by column title (upper case, blanks
// squeezed): the rows after the "NAME" header line, CSV quoting undone.
using Rows = QList<QMap<QString, QString>>;

QString ColumnKey(const QString& title) { return title.simplified().toUpper(); }

Rows ReportFileRows(const QString& csv)
{
    const QStringList lines = csv.split('\n');
    int header = 0;
    while (header < lines.size() && !lines[header].startsWith("NAME\t")) ++header;
    Rows rows;
    if (header == lines.size()) return rows;
    const QStringList titles = lines[header].split('\t');
    for (int i = header + 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split('\t');
        if (cells.size() != titles.size()) continue;
        QMap<QString, QString> row;
        for (int c = 0; c < cells.size(); ++c) {
            QString cell = cells[c].trimmed();
            if (cell.size() >= 2 && cell.startsWith('"') && cell.endsWith('"'))
                cell = cell.mid(1, cell.size() - 2).replace("\"\"", "\"");
            row.insert(ColumnKey(titles[c]), cell);
        }
        rows << row;
    }
    return rows;
}

Rows PageRows(const ReportTable& table)
{
    Rows rows;
    for (int r = 0; r < table.RowCount(); ++r) {
        QMap<QString, QString> row;
        for (int c = 0; c < table.ColumnCount(); ++c)
            row.insert(ColumnKey(table.Column(c).title), table.CellText(r, c));
        rows << row;
    }
    return rows;
}

class MainRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dc.IsUp() && smtp.IsUp());
        // What the scheduler started by the service check inherits: the
        // peers' certificates and short timer periods.
        setenv("LDAPTLS_CACERT", dc.caFile.toLocal8Bit().constData(), 1);
        setenv("OSTRIK_SMTP_CA_FILE", smtp.caFile.toLocal8Bit().constData(), 1);
        setenv("OK_TOLLWICK_PERIODS_MS", "200,500,500", 1);

        tag = "mr" + QString::number(QDateTime::currentMSecsSinceEpoch() % 10000000);
        parent = dc.AddOu(dc.baseDn, tag);
        ASSERT_FALSE(parent.isEmpty());
        for (const char* ou : {"a", "b", "c"}) {
            ous << dc.AddOu(parent, tag + ou);
            ASSERT_FALSE(ous.last().isEmpty());
        }
        // Passwords that expire 40 minutes short of whole days from now, so a
        // few minutes' delay changes neither the day nor the hour.
        struct Planned {
            QString who;
            int ou;
            std::optional<qint64> toExpiry;  // none: must change at next logon
        };
        const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
        const std::vector<Planned> planned = {
            {"d14", 0, 14 * kDay - 40 * kMinute},
            {"d7", 1, 7 * kDay - 40 * kMinute},
            {"d3", 0, 3 * kDay - 40 * kMinute},
            {"d5", 1, 5 * kDay - 40 * kMinute},
            {"must", 0, std::nullopt},
            {"c3", 2, 3 * kDay - 40 * kMinute},
        };
        std::vector<TestUser> users;
        for (const Planned& p : planned) {
            TestUser u;
            u.ou = ous[p.ou];
            u.name = tag + p.who;
            u.mail = Address(p.who);
            u.pwdLastSet = p.toExpiry ? FileTimeOf(now.addSecs(*p.toExpiry).addDays(-kPsoDays)) : 0;
            users.push_back(u);
        }
        ASSERT_TRUE(dc.AddUsersUnderPso(users, tag + "g", tag + "pso", 5, kPsoDays));

        // Both programs on the same real day.
        t.Services().clock = &systemClock;
        t.Services().dataRoot = root.Path();
        t.Services().programFolder = qEnvironmentVariable("OK_PROGRAM_DIR");
        control = std::make_unique<ServiceControl>(
            std::make_unique<ProcessServiceBackend>(t.Services().programFolder, root.Path()), root.Path());
        t.Services().serviceControl = control.get();
    }
    void TearDown() override
    {
        frame.reset();
        if (control) control->StopSchedulerService(QString::fromLatin1(kSchedulerServiceName));
        if (!parent.isEmpty()) dc.DeleteSubtree(parent);
    }

    QString Address(const QString& who) const { return tag + who + "@oktest.lan"; }
    QString Trace() const { return QString::fromLocal8Bit(ReadFileBytes(QDir(root.Path()).filePath("Tollwick.out"))); }
    QStringList Messages() const { return t.sink.Texts(); }

    // The console as the program builds it: the main frame (whose start-up
    // checks the scheduler service) with the main view.
    void OpenConsole()
    {
        frame = std::make_unique<CMainFrame>(t.Services());
        view = new COstrikKestranaView(t.Services(), frame.get());
        frame->setCentralWidget(view);
        frame->resize(1100, 760);
        frame->show();
        QCoreApplication::processEvents();
    }
    CDomainView* Domain() const { return view->DomainViewAt(0); }
    // A navigation entry clicked; the page it shows.
    template <typename Page>
    Page* Navigate(int command, int index)
    {
        Domain()->LeftPage()->OnCommand(command);
        QCoreApplication::processEvents();
        EXPECT_EQ(Domain()->RightPage()->CurrentPage(), index) << Messages().join('\n').toStdString();
        return dynamic_cast<Page*>(Domain()->RightPage()->Page(index));
    }

    // Queues the OU picker's answer: the directory's OUs listed, DNS ticked.
    void AnswerOuPicker(const QStringList& dns)
    {
        t.runner.Answer([dns](QDialog& dialog) {
            auto& picker = dynamic_cast<CEnumOUs&>(dialog);
            EXPECT_TRUE(picker.WaitForOUs());
            QTreeWidget* list = picker.List();
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = list->topLevelItem(i);
                row->setCheckState(0, dns.contains(row->text(1), Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
            }
            FindChildOrFail<QPushButton>(&dialog, "buttonOk")->click();
            return dialog.result();
        });
    }

    void AddDomainOnTheFirstRunPage()
    {
        CInitialADSSettingDlg* page = view->FirstRunPage();
        ASSERT_TRUE(page->isVisible());
        FindChildOrFail<QLineEdit>(page, "editDomain")->setText(dc.host);
        FindChildOrFail<QLineEdit>(page, "editUserName")->setText(dc.adminUpn);
        FindChildOrFail<QLineEdit>(page, "editPassword")->setText(dc.adminPassword);
        FindChildOrFail<QPushButton>(page, "buttonConfigure")->click();
        QCoreApplication::processEvents();
        ASSERT_EQ(view->TabCtrl()->GetTabsNum(), 1) << Messages().join('\n').toStdString();
        F = view->TabCtrl()->GetTabLabel(0).trimmed();
    }

    void ConfigureMailAndSendATestMail(const QString& testRecipient)
    {
        auto* page = Navigate<QWidget>(ID_NAV_EMAIL, 7);
        ASSERT_NE(page, nullptr);
        t.runner.Answer([&](QDialog& d) {
            auto& editor = dynamic_cast<CEmailSetting_Add_Modify&>(d);
            FindChildOrFail<QLineEdit>(&d, "editServer")->setText(smtp.host);
            FindChildOrFail<QLineEdit>(&d, "editPort")->setText(QString::number(smtp.starttlsPort));
            FindChildOrFail<QCheckBox>(&d, "checkAuthentication")->setChecked(true);
            FindChildOrFail<QLineEdit>(&d, "editUser")->setText(smtp.user);
            FindChildOrFail<QLineEdit>(&d, "editPassword")->setText(smtp.password);
            FindChildOrFail<QCheckBox>(&d, "checkSsl")->setChecked(false);
            FindChildOrFail<QLineEdit>(&d, "editSender")->setText("kestrana@oktest.lan");
            t.runner.Answer([&](QDialog& ask) {
                FindChildOrFail<QLineEdit>(&ask, "editRecipient")->setText(testRecipient);
                FindChildOrFail<QPushButton>(&ask, "buttonOk")->click();
                return ask.result();
            });
            FindChildOrFail<QPushButton>(&d, "buttonSendTestMail")->click();
            EXPECT_TRUE(WaitUntil([&] { return !editor.IsSending(); }));
            FindChildOrFail<QPushButton>(&d, "buttonOk")->click();
            return d.result();
        });
        FindChildOrFail<QPushButton>(page, "buttonConfigure")->click();
    }

    void ConfigureTheAlert(const QTime& at, const QString& admins, const QString& templateName)
    {
        auto* page = Navigate<CDomainNotification>(ID_NAV_ALERT, 6);
        ASSERT_NE(page, nullptr);
        auto* hour = FindChildOrFail<QComboBox>(page, "comboHour");
        auto* minute = FindChildOrFail<QComboBox>(page, "comboMinute");
        hour->setCurrentIndex(hour->findText(at.toString("HH")));
        minute->setCurrentIndex(minute->findText(at.toString("mm")));
        FindChildOrFail<QCheckBox>(page, "checkNotifyAdmin")->setChecked(true);
        FindChildOrFail<QComboBox>(page, "comboDays")->setCurrentIndex(2);  // 15 days
        FindChildOrFail<QPlainTextEdit>(page, "editAdminAddresses")->setPlainText(admins);

        // A template of four columns, made in the template editor.
        t.runner.Answer([&](QDialog& d) {
            auto* columns = FindChildOrFail<QTreeWidget>(&d, "listColumns");
            for (int row : {2, 3}) columns->topLevelItem(row)->setCheckState(0, Qt::Unchecked);  // mail, last set
            FindChildOrFail<QLineEdit>(&d, "editTemplateName")->setText(templateName);
            FindChildOrFail<QPushButton>(&d, "buttonOk")->click();
            return d.result();
        });
        FindChildOrFail<QToolButton>(page, "buttonAddTemplate")->click();
        auto* templates = FindChildOrFail<QComboBox>(page, "comboTemplate");
        ASSERT_GE(templates->findText(templateName), 0) << Messages().join('\n').toStdString();
        templates->setCurrentIndex(templates->findText(templateName));

        FindChildOrFail<QCheckBox>(page, "checkNotifyUsers")->setChecked(true);
        FindChildOrFail<QRadioButton>(page, "radioThreeTimes")->setChecked(true);
        FindChildOrFail<QLineEdit>(page, "editFirst")->setText("14");
        FindChildOrFail<QLineEdit>(page, "editSecond")->setText("7");
        FindChildOrFail<QLineEdit>(page, "editLast")->setText("3");
        FindChildOrFail<QPlainTextEdit>(page, "editUserText")->setPlainText("Call the desk.");

        AnswerOuPicker({ous[0], ous[1]});
        FindChildOrFail<QPushButton>(page, "buttonSelectOUs")->click();
        QStringList chosen = FindChildOrFail<QLineEdit>(page, "editOUs")->text().split(';');
        chosen.sort();
        EXPECT_EQ(chosen, QStringList({tag + "a", tag + "b"}));

        FindChildOrFail<QPushButton>(page, "buttonApply")->click();
        EXPECT_FALSE(page->IsApplyEnabled()) << Messages().join('\n').toStdString();
    }

    void AddTheSchedule(const QTime& at, const QString& name, const QString& subject, const QString& to)
    {
        auto* page = Navigate<CDomainSchedule>(ID_NAV_SCHEDULE, 8);
        ASSERT_NE(page, nullptr);
        t.runner.Answer([&](QDialog& d) {
            auto* wizard = dynamic_cast<CScheduledReportSheet*>(&d);
            if (wizard == nullptr) {
                ADD_FAILURE() << "not the wizard: " << d.objectName().toStdString();
                return int(QDialog::Rejected);
            }
            CScheduledReportSheet& sheet = *wizard;
            StartWizard(sheet);
            ChooseKind(sheet, ReportKind::SoonToExpire, 3);  // 30 days
            ChooseKind(sheet, ReportKind::ChangeAtNextLogon);
            AnswerOuPicker({ous[0], ous[1]});
            Click(sheet.m_pageReportType, "selectOUs");
            EXPECT_TRUE(NextPage(sheet)) << Messages().join('\n').toStdString();
            AnswerDaily(t.runner, at.hour(), at.minute(), QDate(2014, 1, 1));
            Click(sheet.m_pageEntries, "daily");
            FillEntriesPage(sheet, name, "", {"CSV", "PDF", "HTML"});
            EXPECT_TRUE(NextPage(sheet)) << Messages().join('\n').toStdString();
            FillEmailPage(sheet, subject, to);
            EXPECT_TRUE(Finish(sheet)) << Messages().join('\n').toStdString();
            return sheet.result();
        });
        Click(page, "addSchedule");
        ASSERT_EQ(page->Records().size(), 1u) << Messages().join('\n').toStdString();
    }

    // Generates the report page of COMMAND for the two chosen OUs (and the
    // day choice DAY_INDEX where the page has one).
    const ReportTable& GenerateReport(int command, int index, int dayIndex = -1)
    {
        auto* page = Navigate<CReportPage>(command, index);
        EXPECT_NE(page, nullptr);
        AnswerOuPicker({ous[0], ous[1]});
        FindChildOrFail<QPushButton>(page, "btnSelectOUs")->click();
        if (dayIndex >= 0) FindChildOrFail<QComboBox>(page, "cmbDays")->setCurrentIndex(dayIndex);
        FindChildOrFail<QPushButton>(page, "btnGenerate")->click();
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
        return page->Report();
    }

    // True once the scheduler's run log of NAME records TEXT.
    bool RunLogHolds(const QString& name, const QString& text) const
    {
        return ReadFileBytes(JoinPath({root.Path(), "Temp Data", "OKZTR Backup", name})).contains(Utf16LeBytes(text));
    }

    const SambaFixture& dc = SambaFixture::Get();
    const SmtpFixture& smtp = SmtpFixture::Get();
    ScopedConfigHome config;
    TempDir root;
    ConsoleTestServices t;
    SystemClock systemClock;
    std::unique_ptr<ServiceControl> control;
    std::unique_ptr<CMainFrame> frame;
    COstrikKestranaView* view = nullptr;
    QString tag, parent, F;
    QStringList ous;
};

TEST_F(MainRoad, FromAnEmptyDataRootToTheFirstRemindersAndNothingTwice)
{
    // The alert and the schedule a minute ahead; none close to midnight.
    const QTime at = QTime::currentTime().addSecs(60);
    if (at < QTime(0, 2) || at > QTime(23, 55)) GTEST_SKIP() << "too close to midnight";

    OpenConsole();
    EXPECT_EQ(control->QueryServiceState(nullptr, QString::fromLatin1(kSchedulerServiceName)), kServiceRunning)
        << Trace().toStdString();
    ASSERT_NO_FATAL_FAILURE(AddDomainOnTheFirstRunPage());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();

    const QString testTo = Address("test");
    ASSERT_NO_FATAL_FAILURE(ConfigureMailAndSendATestMail(testTo));
    EXPECT_EQ(Messages(), QStringList{kTestMailSentMessage});
    ASSERT_TRUE(smtp.WaitForMessages(1, kWaitMs, testTo));
    t.sink.Clear();

    const QString admins = Address("admins");
    ASSERT_NO_FATAL_FAILURE(ConfigureTheAlert(at, admins, "Road " + tag));
    EXPECT_EQ(Messages(), QStringList{kAlertConfiguredMessage});
    t.sink.Clear();
    const QString scheduleName = "Road " + tag, reportTo = Address("reports");
    ASSERT_NO_FATAL_FAILURE(AddTheSchedule(at, scheduleName, "Report " + tag, reportTo));
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();

    // The reminders: exactly the users 14, 7 and 3 days before expiry in the
    // two chosen OUs, once each.
    for (const char* who : {"d14", "d7", "d3"}) {
        const StoredMails got = smtp.WaitForMessages(1, kWaitMs, Address(who));
        ASSERT_TRUE(got) << who << "\n" << Trace().toStdString();
        EXPECT_EQ(ParseMail(got[0].raw).subject, "Password Expiry Notification");
        EXPECT_TRUE(ParseMail(got[0].raw).text.contains("Call the desk.")) << who;
    }

    // The administrators: the report of the next 15 days, then the mail status report.
    const StoredMails adminMails = smtp.WaitForMessages(2, kWaitMs, admins);
    ASSERT_TRUE(adminMails) << Trace().toStdString();
    const ParsedMail report = ParseMail(adminMails[0].raw);
    EXPECT_EQ(report.subject, "\"" + F + "\" Password Expiry Users Notification");
    for (const char* in : {"d14", "d7", "d3", "d5"})
        EXPECT_TRUE(report.text.contains("<TD>" + tag + in + "</TD>")) << in;
    for (const char* out : {"c3", "must"}) EXPECT_FALSE(report.text.contains(tag + out)) << out;
    EXPECT_FALSE(report.text.contains(Address("d3")));  // the template leaves the mail column out
    const ParsedMail status = ParseMail(adminMails[1].raw);
    EXPECT_EQ(status.subject, "\"" + F + "\"Notify Users mail Status");
    EXPECT_EQ(status.text.count(" Send successfully !"), 3);

    // The schedule: one mail, both kinds in all three formats.
    const StoredMails scheduled = smtp.WaitForMessages(1, kWaitMs, reportTo);
    ASSERT_TRUE(scheduled) << Trace().toStdString();
    const ParsedMail mail = ParseMail(scheduled[0].raw);
    EXPECT_EQ(mail.subject, "Report " + tag);
    QStringList expected;
    for (const char* title : {"Soon To Expire Users Report", "Password Change At Next Logon Users Report"})
        for (const char* format : {".CSV", ".HTML", ".PDF"}) expected << QString::fromLatin1(title) + format;
    expected.sort();
    EXPECT_EQ(SortedAttachmentNames(mail), expected);
    const QString soon = AttachmentText(mail, "Soon To Expire Users Report.CSV");
    for (const char* in : {"d14", "d7", "d3", "d5"}) EXPECT_TRUE(soon.contains("\n" + tag + in + "\t")) << in;
    EXPECT_FALSE(soon.contains(tag + "c3"));
    EXPECT_TRUE(AttachmentText(mail, "Password Change At Next Logon Users Report.CSV").contains("\n" + tag + "must\t"));

    // The console's report pages list the same users in the same order as the
    // scheduler's report files, with equal names, DNs, addresses and dates.
    struct Agreement {
        int command, index, dayIndex;
        QString file;
    };
    for (const Agreement& a :
         {Agreement{ID_NAV_SOON_TO_EXPIRE, 1, 3, "Soon To Expire Users Report.CSV"},
          Agreement{ID_NAV_CHANGE_AT_NEXT_LOGON, 10, -1, "Password Change At Next Logon Users Report.CSV"}}) {
        SCOPED_TRACE(a.file.toStdString());
        const Rows fileRows = ReportFileRows(AttachmentText(mail, a.file));
        const Rows pageRows = PageRows(GenerateReport(a.command, a.index, a.dayIndex));
        ASSERT_EQ(pageRows.size(), fileRows.size());
        ASSERT_FALSE(pageRows.isEmpty());
        for (int r = 0; r < pageRows.size(); ++r) {
            for (const QString& column : fileRows[r].keys()) {
                if (!pageRows[r].contains(column)) continue;
                EXPECT_EQ(pageRows[r].value(column).toStdString(), fileRows[r].value(column).toStdString())
                    << "row " << r << ", " << column.toStdString();
            }
        }
    }

    // Nobody else got anything: no reminder outside the rule or the OUs.
    for (const char* who : {"d5", "c3", "must"}) EXPECT_TRUE(smtp.Messages(Address(who)).empty()) << who;

    // Once both runs are recorded, the console closes and starts again: its
    // service check restarts the scheduler, which sends nothing twice.
    ASSERT_TRUE(WaitUntil([&] {
        return RunLogHolds("OKZEAlertlogfile", F) && RunLogHolds("OKZESchlogfile", scheduleName);
    })) << Trace().toStdString();
    frame.reset();
    ASSERT_EQ(control->StopSchedulerService(QString::fromLatin1(kSchedulerServiceName)), 0);
    OpenConsole();
    ASSERT_EQ(view->TabCtrl()->GetTabsNum(), 1);
    EXPECT_EQ(control->QueryServiceState(nullptr, QString::fromLatin1(kSchedulerServiceName)), kServiceRunning);
    // Several visits of the domain go by (a visit about every second here).
    WaitUntil([] { return false; }, 8000);
    for (const char* who : {"d14", "d7", "d3"}) EXPECT_EQ(smtp.Messages(Address(who)).size(), 1u) << who;
    EXPECT_EQ(smtp.Messages(admins).size(), 2u);
    EXPECT_EQ(smtp.Messages(reportTo).size(), 1u);
}

}  // namespace
}  // namespace ok::console
