// Generate on a report page for 10,000 users, and saving its 10,000 rows in
// each format, measured on the offscreen platform.
//
//   report_pages_bench [--generate-only] [--users N]             N synthetic users (default 10000, no directory)
//   report_pages_bench [--generate-only] <server> <user> - <ou>  the users of OU on a real DC
//                                                               (password in OK_BENCH_PASSWORD)
//
// Generate runs on the window thread; its directory work waits in steps while
// the window goes on serving paint and timer events, and so does the filling
// of the grid. The synthetic directory hands its users out as a directory
// does, letting the window work between them. The longest gap between ticks
// of a 10 ms timer during Generate is how long the window stayed
// unresponsive ("longest_gap_ms <n>"); the figure beyond the directory query
// is what the page adds. Beside it, the control: the longest gap of the same
// timer in an idle event loop of a thread of its own over the same time
// ("idle_gap_ms <n>"), so stalls of a loaded machine are told from the page's. With a real DC the page's rows are
// compared with the users that the blocking query returns ("same_rows yes"). A save runs on a worker while the wait
// dialog is modal: the same gap is measured there.

#include "OstrikKestrana/core/ActiveDomain.h"
#include "OstrikKestrana/core/Directory.h"
#include "OstrikKestrana/core/FrameSeams.h"
#include "OstrikKestrana/reports/ReportPageClasses.h"
#include "common/directory/LdapWaiting.h"
#include "common/domaintree/DomainSettingsTree.h"
#include "common/settingsfiles/AdsSettingFile.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using namespace ok::console;

class SyntheticDirectory final : public Directory {
public:
    explicit SyntheticDirectory(int count) : m_count(count) {}
    bool CheckDomainCredentials(const QString&, const QString&, const QString&, const QString&, QString*,
                                ok::BindFailure*) override
    {
        return true;
    }
    bool ConnectToDomain(const QString&, const QString&, const QString&, QString*, QString*, QString*,
                         ok::BindFailure*) override
    {
        return false;
    }
    bool EnumerateDomainOUs(QList<CDomainOUsData>*, const QString&, const QString&, const QString&) override
    {
        return false;
    }
    bool QueryUsersOfDomain(stDomainUsersResult* result, const QString&, const QString&, const QString&,
                            const ok::Clock*) override
    {
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < m_count; ++i) {
            auto user = std::make_unique<CSelDomainUsersInfo>();
            user->m_strName = QStringLiteral("user%1").arg(i, 6, 10, QLatin1Char('0'));
            user->m_strDN = QStringLiteral("CN=%1,OU=Staff,DC=oktest,DC=lan").arg(user->m_strName);
            user->m_strMail = user->m_strName + QStringLiteral("@oktest.lan");
            user->m_tPasswordExpiry = now.addSecs(3600 + (i % 5) * 86400);
            user->m_strPasswordExpiry = user->m_tPasswordExpiry.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
            user->m_tPasswordLastSet = user->m_tPasswordExpiry.addDays(-42);
            user->m_strPasswordLastSet = user->m_tPasswordLastSet.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
            user->m_nDaysSinceSet = 38;
            result->m_lstUsers.push_back(std::move(user));
            ok::LdapWaitScope::Breathe();
        }
        return true;
    }
    bool QueryUsersOfOUs(stDomainUsersResult* result, const QStringList*, const QString& server, const QString& user,
                         const QString& password, const ok::Clock* clock) override
    {
        return QueryUsersOfDomain(result, server, user, password, clock);
    }

private:
    int m_count;
};

// The live directory, timing its query.
class TimedDirectory final : public Directory {
public:
    explicit TimedDirectory(Directory& inner) : m_inner(inner) {}
    qint64 queryMs = 0;
    bool CheckDomainCredentials(const QString& d, const QString& u, const QString& p, const QString& s, QString* e,
                                ok::BindFailure* f) override
    {
        return m_inner.CheckDomainCredentials(d, u, p, s, e, f);
    }
    bool ConnectToDomain(const QString& d, const QString& u, const QString& p, QString* n, QString* s, QString* e,
                         ok::BindFailure* f) override
    {
        return m_inner.ConnectToDomain(d, u, p, n, s, e, f);
    }
    bool EnumerateDomainOUs(QList<CDomainOUsData>* o, const QString& s, const QString& u, const QString& p) override
    {
        return m_inner.EnumerateDomainOUs(o, s, u, p);
    }
    bool QueryUsersOfDomain(stDomainUsersResult* r, const QString& s, const QString& u, const QString& p,
                            const ok::Clock* c) override
    {
        QElapsedTimer timer;
        timer.start();
        const bool ok = m_inner.QueryUsersOfDomain(r, s, u, p, c);
        queryMs = timer.elapsed();
        return ok;
    }
    bool QueryUsersOfOUs(stDomainUsersResult* r, const QStringList* o, const QString& s, const QString& u,
                         const QString& p, const ok::Clock* c) override
    {
        QElapsedTimer timer;
        timer.start();
        const bool ok = m_inner.QueryUsersOfOUs(r, o, s, u, p, c);
        queryMs = timer.elapsed();
        return ok;
    }
    // The account test and the query as the page asks for them.
    AccountUsersOutcome CheckAndQueryUsers(const AccountUsersRequest& request, stDomainUsersResult* result) override
    {
        QElapsedTimer timer;
        timer.start();
        AccountUsersOutcome outcome = m_inner.CheckAndQueryUsers(request, result);
        queryMs = timer.elapsed();
        return outcome;
    }

private:
    Directory& m_inner;
};

// The page reports on the domain of the one tab there is.
class OneTab final : public DomainTabsSeam {
public:
    explicit OneTab(QString label) : m_label(std::move(label)) {}
    int GetActiveTab() const override { return 0; }
    QString GetTabLabel(int) const override { return m_label; }

private:
    QString m_label;
};

class Sink final : public MessageSink {
public:
    QMessageBox::StandardButton Show(QWidget*, MessageKind, const QString& text) override
    {
        last = text;
        return QMessageBox::Ok;
    }
    QString last;
};

// Answers the save dialog with a path, then runs the wait dialog for real.
class Runner final : public DialogRunner {
public:
    QString path;
    int Run(QDialog& dialog) override
    {
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            files->selectFile(path);
            return QDialog::Accepted;
        }
        return dialog.exec();
    }
};

// The longest time between ticks of a 10 ms timer while it lives.
class GapMeter {
public:
    GapMeter()
    {
        m_gap.start();
        QObject::connect(&m_ticks, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_gap.restart()); });
        m_ticks.start(10);
    }
    qint64 Longest() const { return std::max(m_longest, m_gap.elapsed()); }

private:
    QElapsedTimer m_gap;
    QTimer m_ticks;
    qint64 m_longest = 0;
};

// The control: a GapMeter in the idle event loop of a thread of its own,
// from construction to Stop.
class IdleLoopControl {
public:
    IdleLoopControl()
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_context, [this] { m_meter = std::make_unique<GapMeter>(); }, Qt::BlockingQueuedConnection);
    }
    ~IdleLoopControl() { Stop(); }
    IdleLoopControl(const IdleLoopControl&) = delete;
    IdleLoopControl& operator=(const IdleLoopControl&) = delete;

    // The longest gap of the idle loop so far; the loop ends.
    qint64 Stop()
    {
        if (m_thread.isRunning()) {
            QMetaObject::invokeMethod(
                &m_context,
                [this] {
                    m_longest = m_meter->Longest();
                    m_meter.reset();
                },
                Qt::BlockingQueuedConnection);
            m_thread.quit();
            m_thread.wait();
        }
        return m_longest;
    }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<GapMeter> m_meter;
    qint64 m_longest = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    bool generateOnly = false;
    if (argc > 1 && std::strcmp(argv[1], "--generate-only") == 0) {
        generateOnly = true;
        --argc;
        ++argv;
    }
    int syntheticUsers = 10000;
    if (argc > 2 && std::strcmp(argv[1], "--users") == 0) {
        syntheticUsers = std::atoi(argv[2]);
        argc -= 2;
        argv += 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool live = argc == 5;
    QTemporaryDir data;
    Sink sink;
    Runner runner;
    ConsoleServices services;
    services.messages = &sink;
    services.dialogs = &runner;
    services.dataRoot = data.path();
    services.programFolder = QCoreApplication::applicationDirPath();

    const QString domain = QStringLiteral("OKTEST.LAN");
    const QString password = qEnvironmentVariable("OK_BENCH_PASSWORD");
    QDir().mkpath(ok::DomainSettingsFolder(data.path(), domain) + QStringLiteral("/AdsSetting"));
    ok::WriteAdsSettingFile(ok::AdsSettingFilePath(ok::DomainSettingsFolder(data.path(), domain)),
                            {domain, live ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("bench"),
                             live ? password : QStringLiteral("bench"),
                             live ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("dc.example")});

    SyntheticDirectory synthetic(syntheticUsers);
    TimedDirectory timed(live ? LiveDirectory() : static_cast<Directory&>(synthetic));
    // With a real DC the bench OU's users expired long ago: the expired page
    // with "All Days" lists all of them.
    const ok::ReportKind kind = live ? ok::ReportKind::Expired : ok::ReportKind::SoonToExpire;
    services.directory = &timed;
    const OneTab tab(domain);
    ActiveDomain active;
    active.ReadTabsOf(&tab);
    services.activeDomain = &active;
    auto page = MakeReportPage(kind, services);
    if (live) {
        page->m_strOUs = QStringLiteral("bench");
        page->m_arrOUDNs = QStringList{QString::fromLocal8Bit(argv[4])};
        page->m_strDays = QStringLiteral("All Days");
        page->UpdateDataToControls();
        page->findChild<QComboBox*>(QStringLiteral("cmbDays"))->setCurrentText(QStringLiteral("All Days"));
    }
    page->resize(1000, 600);
    page->show();
    QCoreApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    qint64 generateGap = 0;
    qint64 idleGap = 0;
    {
        IdleLoopControl control;
        const GapMeter meter;
        page->OnGenerateReport();
        generateGap = meter.Longest();
        idleGap = control.Stop();
    }
    const qint64 generateMs = timer.elapsed();
    std::printf("generate (%s page): %d rows; %lld ms, directory query %lld ms, beyond the query %lld ms\n",
                page->objectName().toUtf8().constData(), page->Report().RowCount(), static_cast<long long>(generateMs),
                static_cast<long long>(timed.queryMs), static_cast<long long>(generateMs - timed.queryMs));
    std::printf("generate_ms %lld\nquery_ms %lld\nrows %d\nlongest_gap_ms %lld\nidle_gap_ms %lld\n",
                static_cast<long long>(generateMs), static_cast<long long>(timed.queryMs), page->Report().RowCount(),
                static_cast<long long>(generateGap), static_cast<long long>(idleGap));
    if (live) {
        // The same users through the blocking query, outside the window's steps.
        stDomainUsersResult blocking;
        blocking.m_bSubtree = false;
        const bool queried = QueryUsersOfOUs(&blocking, &page->m_arrOUDNs, QString::fromLocal8Bit(argv[1]),
                                             QString::fromLocal8Bit(argv[2]), password);
        bool same = queried && static_cast<int>(blocking.m_lstUsers.size()) == page->Report().RowCount();
        for (int row = 0; same && row < page->Report().RowCount(); ++row)
            same = page->Report().CellText(row, 1) == blocking.m_lstUsers[static_cast<size_t>(row)]->m_strDN;
        std::printf("same_rows %s\n", same ? "yes" : "no");
    }
    if (generateOnly) return 0;

    QTemporaryDir out;
    for (const char* name : {"r.pdf", "r.csv", "r.html"}) {
        runner.path = out.filePath(QString::fromLatin1(name));
        qint64 longestGap = 0;
        timer.restart();
        {
            const GapMeter meter;
            page->OnSaveReport();
            longestGap = meter.Longest();
        }
        const qint64 saveMs = timer.elapsed();
        std::printf("save %s: %lld ms, %lld bytes (%s); longest gap between 10 ms ticks %lld ms\n", name,
                    static_cast<long long>(saveMs), static_cast<long long>(QFileInfo(runner.path).size()),
                    sink.last.toUtf8().constData(), static_cast<long long>(longestGap));
    }
    return 0;
}
