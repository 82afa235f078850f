// The dashboard page with its four charts, counting against a fake directory
// whose query can be held, in a console frame with a fake domain tab control.
#include <gtest/gtest.h>

#include "DashboardTestSupport.h"
#include "OstrikKestrana/dashboard/CDomainDashboard.h"
#include "OstrikKestrana/domains/COstrikTabCtrl.h"
#include "OstrikKestrana/shell/CMainFrame.h"
#include "support/TestDomainFolder.h"
#include "support/TestFiles.h"
#include "support/gui/ConsoleTestServices.h"
#include "support/gui/FindChild.h"
#include "support/gui/ScopedConfigHome.h"

#include <QAccessible>
#include <QAction>
#include <QBarSet>
#include <QChartView>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <memory>
#include <thread>

namespace ok::console {
namespace {

using ok::test::DashboardUser;

// Records what the dashboard looked like when it showed its message.
class WatchingSink final : public MessageSink {
public:
    QMessageBox::StandardButton Show(QWidget*, MessageKind kind, const QString& text) override
    {
        // The message is recorded before the hook runs, so a hook or a wait on `shown` finds it in
        // the list already.
        shown.append({kind, text});
        // An empty std::function throws when called, and tests without a hook leave it empty.
        if (onShow) onShow();
        // Answering at once keeps a modal box from stopping the test run.
        return QMessageBox::Ok;
    }
    QList<ok::test::ShownMessage> shown;
    std::function<void()> onShow;
};

// Each test gets a visible page, a main frame linked to two domain tabs, and a directory whose
// query can be held. Tests set users, start a count through SetDomain or a Refresh button, then
// wait by running the event loop, since the query runs on a worker while the widgets change on the
// window thread.
class DashboardPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.Services().dataRoot = data.Path();
        t.Services().directory = &directory;
        t.Services().messages = &sink;
        // User dates are offsets from this one moment of the test clock, so the expected windows
        // do not depend on how long a test runs.
        now = t.clock.Now();
        ok::test::MakeDomain(data.Path(), "OKTEST.LAN").WriteAccount("admin", "pw", "dc1");
        // The tab text carries trailing blanks, and FullCount passes the same padded form to
        // SetDomain. The first test expects the page to report the bare name. The first tab is the
        // active one.
        tabs.AddTab(new QWidget, QStringLiteral("OKTEST.LAN     "));
        tabs.AddTab(new QWidget, QStringLiteral("OTHER.LAN     "));
        frame = std::make_unique<CMainFrame>(t.Services());
        frame->LinkMainView(nullptr, &tabs);
        page = std::make_unique<CDomainDashboard>(t.Services());
        page->resize(1000, 700);
        page->show();
    }
    void TearDown() override
    {
        // A test that stopped at a failed ASSERT may have left the query held. Destroying the page
        // waits for its worker, so without this release the next line would hang.
        directory.Release();
        page.reset();
    }

    CDashBoardReport* Body() const { return page->Body(); }
    CGraph2DBar* Chart(int id) const { return Body()->ChartById(id); }
    void SetUsers(const QList<DashboardUser>& users)
    {
        directory.With([&](auto& d) { return d.users = ok::test::MakeDashboardUsers(users); });
    }
    int Queries()
    {
        return directory.With([](auto& d) { return d.queries; });
    }
    bool InQuery()
    {
        return directory.With([](auto& d) { return d.inQuery; });
    }

    // The bars of chart ID as drawn: 7, 15, 30 days.
    QList<double> Bars(int id) const
    {
        QList<double> bars;
        // An empty bar set reads as -1, which keeps a bar that was never filled apart from a drawn
        // count of zero.
        for (QBarSet* set : Chart(id)->m_lstSeries) bars << (set->count() > 0 ? set->at(0) : -1);
        return bars;
    }
    bool NoData(int id) const
    {
        // isVisible() is also false when a parent is hidden, so this check works only because
        // SetUp shows the page.
        return Chart(id)->NoDataText()->isVisible() && !Chart(id)->GetChartCtrl()->isVisible();
    }
    bool AllButtonsEnabled() const
    {
        for (int id = 101; id <= 104; ++id) {
            if (!Chart(id)->RefreshButton()->isEnabled()) return false;
        }
        return true;
    }
    // Until the running count is over and shown.
    bool WaitShown()
    {
        // Waiting runs the event loop, which lets the worker's result reach the page. With no
        // count started yet, both conditions can hold at once and the wait ends immediately, so a
        // caller must first see that the count has begun.
        return QTest::qWaitFor([&] { return !Body()->CountRunning() && AllButtonsEnabled(); }, 10000);
    }
    // Returns void because ASSERT needs it. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    void FullCount(const QList<DashboardUser>& users)
    {
        SetUsers(users);
        const int before = Queries();
        page->SetDomain(QStringLiteral("OKTEST.LAN     "));
        // The rise in the query number proves that this count has started; only then does
        // WaitShown mean its end and not the idle time before it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Queries() > before; }, 5000));
        ASSERT_TRUE(WaitShown());
    }
    QDateTime Days(int days) const { return now.addDays(days); }

    // Members are destroyed in reverse order: page and frame go first, then the tabs, directory
    // and sink they hold pointers to. A new member that the page or frame uses belongs above them.
    ok::test::ScopedConfigHome config;
    ok::test::TempDir data;
    ok::test::ConsoleTestServices t;
    WatchingSink sink;
    ok::test::ScriptedDirectory directory;
    COstrikTabCtrl tabs;
    QDateTime now;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CDomainDashboard> page;
};

TEST_F(DashboardPageTest, FullCountDrawsTheBarsFromOneQueryAndShowingAgainOnlyRepaints)
{
    FullCount({{Days(3), "x"}, {Days(10), "x"}, {Days(-10), "x", now.addSecs(-3600), "x"}});
    EXPECT_EQ(Body()->DashboardDomain(), "OKTEST.LAN");
    EXPECT_EQ(Queries(), 1);  // one query serves all four charts
    // Chart 101 shows expiring users, 102 bad passwords, 103 expired users and 104 changed
    // passwords. Expiry in 3 days falls in the 7, 15 and 30 day windows and expiry in 10 days in
    // the last two, giving 1, 2, 2. The user expired for 10 days gives 0, 1, 1, and the bad
    // password an hour ago gives 1, 1, 1.
    EXPECT_EQ(Bars(101), (QList<double>{1, 2, 2}));
    EXPECT_EQ(Bars(103), (QList<double>{0, 1, 1}));
    EXPECT_EQ(Bars(102), (QList<double>{1, 1, 1}));
    EXPECT_EQ(Bars(104), (QList<double>{0, 0, 0}));
    EXPECT_FALSE(NoData(101));
    EXPECT_FALSE(NoData(102));
    EXPECT_FALSE(NoData(103));
    EXPECT_TRUE(NoData(104));
    EXPECT_TRUE(sink.shown.isEmpty());

    // The same domain already has counts, so the wait leaves time for a second query that must not
    // come.
    page->SetDomain(QStringLiteral("OKTEST.LAN     "));
    QTest::qWait(200);
    EXPECT_EQ(Queries(), 1);
}

TEST_F(DashboardPageTest, NothingToShowGivesDataNotAvailableEverywhereAndTheNextShowCountsAgain)
{
    struct Case {
        const char* name;
        QList<DashboardUser> users;
        bool queryOk;
        QStringList messages;
    };
    // Expiry in 40 days lies past the longest window of 30, and the other user has no expiry date.
    // Both cases end with four empty charts, so the message list is what tells them apart.
    const Case cases[] = {
        {"nobody in any window", {{Days(40), "x"}, {{}, "Never Expired"}}, true, {}},
        // A failed query is said: it must not look like a domain with nobody in the windows.
        {"a query cut short", {{Days(3), "x"}}, false, {kDashboardQueryFailedMessage}},
    };
    int queries = 0;
    for (const Case& c : cases) {
        sink.shown.clear();
        // Set anew for each case, so that a failure does not carry over into the next one.
        directory.With([&](auto& d) { return d.queryFails = !c.queryOk; });
        FullCount(c.users);
        // The domain is the same in each case, yet each must add exactly one query: a result of
        // zeros does not count as already shown.
        EXPECT_EQ(Queries(), ++queries) << c.name;
        for (int id = 101; id <= 104; ++id) EXPECT_TRUE(NoData(id)) << c.name << " chart " << id;
        QStringList texts;
        for (const auto& shown : sink.shown) {
            texts << shown.text;
            EXPECT_EQ(shown.kind, MessageKind::Error) << c.name;
        }
        EXPECT_EQ(texts, c.messages) << c.name;
    }
}

TEST_F(DashboardPageTest, ARefreshWhoseQueryFailsIsSaidAndEmptiesOnlyItsChart)
{
    FullCount({{Days(3), "x", now.addSecs(-60), "x", 1, "x"}});
    directory.With([](auto& d) { return d.queryFails = true; });
    // Starts as true so that the later check fails unless the hook really ran and found both flags
    // cleared.
    bool frameBusyAtMessage = true;
    sink.onShow = [&] { frameBusyAtMessage = frame->m_bDashboardBusy.load() || tabs.m_bBusy; };
    Chart(101)->RefreshButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sink.shown.isEmpty(); }, 5000));
    ASSERT_TRUE(WaitShown());
    ASSERT_EQ(sink.shown.size(), 1);
    // Written out in full here, while the case table above uses the constant, so a change to the
    // wording fails this test.
    EXPECT_EQ(sink.shown[0].text, "The users could not be read from the directory, so the dashboard shows no counts.");
    EXPECT_FALSE(frameBusyAtMessage);
    EXPECT_TRUE(NoData(101));
    EXPECT_EQ(Body()->Counts().Of(kKindExpiring), (WindowCounts{0, 0, 0}));
    // The user also had a bad password a minute ago; the failed refresh of chart 101 must leave
    // those bars standing.
    EXPECT_EQ(Bars(102), (QList<double>{1, 1, 1}));
}

TEST_F(DashboardPageTest, BusyFlagsHoldTheDomainWhileCounting)
{
    QAction* remove = frame->Command(ID_REMOVE_DOMAIN);
    ASSERT_NE(remove, nullptr);
    // Held before the count starts, so the busy state lasts long enough to be looked at.
    directory.Block();
    SetUsers({{Days(3), "x"}});
    page->SetDomain(QStringLiteral("OKTEST.LAN"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->m_bDashboardBusy.load() && tabs.m_bBusy; }, 5000));
    EXPECT_FALSE(remove->isEnabled());
    tabs.SetActiveTab(1);  // a click on the other domain's tab
    // The tab control ignores the switch while it is busy, so the counted domain stays the
    // selected one.
    EXPECT_EQ(tabs.GetActiveTab(), 0);
    for (int id = 101; id <= 104; ++id) EXPECT_FALSE(Chart(id)->RefreshButton()->isEnabled()) << id;

    directory.Release();
    ASSERT_TRUE(WaitShown());
    // WaitShown looks at the page alone; the flags of the frame and the tab control need their own
    // wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->m_bDashboardBusy.load() && !tabs.m_bBusy; }, 5000));
    EXPECT_TRUE(remove->isEnabled());
    // The same call now succeeds, which shows that the busy flag was what refused it before.
    tabs.SetActiveTab(1);
    EXPECT_EQ(tabs.GetActiveTab(), 1);
}

// Each chart is named by its title from the start, also while its first
// count runs, and each Refresh button by its chart; after the count the
// names stay.
TEST_F(DashboardPageTest, ChartsAndTheirRefreshButtonsAreNamedFromTheStart)
{
    const auto expectNames = [this](const char* when) {
        QSet<QString> buttons;
        for (int id = 101; id <= 104; ++id) {
            CGraph2DBar* chart = Chart(id);
            SCOPED_TRACE(when + chart->objectName().toStdString());
            EXPECT_FALSE(chart->m_strTitle.isEmpty());
            // The accessible name is what a screen reader speaks, so it is read through the
            // accessibility interface and not from the widget's own properties.
            EXPECT_EQ(QAccessible::queryAccessibleInterface(chart)->text(QAccessible::Name), chart->m_strTitle);
            const QString button =
                QAccessible::queryAccessibleInterface(chart->RefreshButton())->text(QAccessible::Name);
            EXPECT_EQ(button.toStdString(), ("Refresh " + chart->m_strTitle).toStdString());
            buttons.insert(button);
        }
        // A set drops duplicates, so four entries mean that no two Refresh buttons share a name.
        EXPECT_EQ(buttons.size(), 4);
    };
    expectNames("before the count: ");
    directory.Block();
    SetUsers({{Days(3), "x"}});
    page->SetDomain(QStringLiteral("OKTEST.LAN"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return InQuery(); }, 5000));
    expectNames("while counting: ");
    directory.Release();
    ASSERT_TRUE(WaitShown());
    expectNames("after the count: ");
}

TEST_F(DashboardPageTest, CountsOnlyOnceTheMainFrameIsThere)
{
    frame.reset();
    SetUsers({{Days(3), "x"}});
    page->SetDomain(QStringLiteral("OKTEST.LAN"));
    QTest::qWait(300);
    EXPECT_EQ(Queries(), 0);
    // SetDomain is not called again: the page itself has to notice the new frame and start the
    // pending count. This frame is not linked to the tabs, so the count must also work without a
    // tab control.
    frame = std::make_unique<CMainFrame>(t.Services());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Queries() == 1; }, 5000));
    ASSERT_TRUE(WaitShown());
    EXPECT_EQ(Bars(101), (QList<double>{1, 1, 1}));
}

TEST_F(DashboardPageTest, WhileAReportPageQueriesOnTheWindowThreadNoCountStartsAndAResultWaits)
{
    SetUsers({{Days(3), "x"}});
    {
        // The gate is held until the end of this block. The count asked for inside it stays
        // pending and starts on its own afterwards, without another SetDomain.
        const WindowQueryGate::Query generating(&frame->m_queryGate);
        page->SetDomain(QStringLiteral("OKTEST.LAN"));
        QTest::qWait(700);  // longer than the first count's timer and one retry
        EXPECT_EQ(Queries(), 0);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return Queries() == 1; }, 5000));
    ASSERT_TRUE(WaitShown());
    EXPECT_EQ(Bars(101), (QList<double>{1, 1, 1}));

    // A count that ends while the query runs is shown after it.
    SetUsers({{Days(3), "x"}, {Days(4), "y"}});
    directory.Block();
    Chart(101)->RefreshButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return InQuery(); }, 5000));
    {
        // Taken only after the worker is inside its query, so the count has started but its result
        // arrives at a closed gate.
        const WindowQueryGate::Query generating(&frame->m_queryGate);
        directory.Release();
        QTest::qWait(300);
        // The query has been let go, but the count still runs for the page until its result is
        // drawn, and the old bars stay.
        EXPECT_TRUE(Body()->CountRunning());
        EXPECT_EQ(Bars(101), (QList<double>{1, 1, 1}));
    }
    ASSERT_TRUE(WaitShown());
    // Expiry in 3 and in 4 days both fall in the 7 day window, so each bar rises from 1 to 2.
    EXPECT_EQ(Bars(101), (QList<double>{2, 2, 2}));
}

TEST_F(DashboardPageTest, RefreshWhileAnotherChartCountsStartsNothing)
{
    FullCount({{Days(3), "x"}});
    directory.Block();
    Chart(101)->RefreshButton()->click();
    // Checked with no event loop run since the click, so the button must be disabled by the click
    // itself and not by the worker's start.
    EXPECT_FALSE(Chart(101)->RefreshButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return InQuery(); }, 5000));

    Chart(102)->RefreshButton()->click();
    EXPECT_FALSE(Chart(102)->RefreshButton()->isEnabled());
    directory.Release();
    ASSERT_TRUE(WaitShown());
    QTest::qWait(1500);  // longer than any retry of a started timer
    // One query from the full count and one from chart 101. A click on chart 102 that had been
    // queued would make it three.
    EXPECT_EQ(Queries(), 2);
    EXPECT_TRUE(AllButtonsEnabled());
}

TEST_F(DashboardPageTest, WrongPasswordZeroesOnlyItsKindAndEverythingIsSettledBeforeTheMessage)
{
    FullCount({{Days(3), "x", now.addSecs(-60), "x", 1, "x"}, {Days(-3), "x"}});
    const DashboardCounts before = Body()->Counts();
    directory.Refuse(QStringLiteral(" Invalid credential !"));
    // These three start with values the checks below reject, so a hook that never ran cannot pass
    // for a settled page.
    bool countingAtMessage = true;
    bool frameBusyAtMessage = true;
    WindowCounts badAtMessage{-1, -1, -1};
    sink.onShow = [&] {
        countingAtMessage = Body()->CountRunning() || Body()->IsCounting();
        frameBusyAtMessage = frame->m_bDashboardBusy.load() || tabs.m_bBusy;
        badAtMessage = Body()->Counts().Of(kKindBadPassword);
    };

    Chart(102)->RefreshButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sink.shown.isEmpty(); }, 5000));
    ASSERT_TRUE(WaitShown());
    ASSERT_EQ(sink.shown.size(), 1);
    EXPECT_EQ(sink.shown[0].kind, MessageKind::Error);
    // The message is the quoted domain followed directly by the directory's text, which brings its
    // own leading blank.
    EXPECT_EQ(sink.shown[0].text, "\"OKTEST.LAN\" Invalid credential !");
    EXPECT_FALSE(countingAtMessage);
    EXPECT_FALSE(frameBusyAtMessage);
    EXPECT_EQ(badAtMessage, (WindowCounts{0, 0, 0}));

    EXPECT_TRUE(NoData(102));
    for (int kind : {kKindExpiring, kKindExpired, kKindChanged}) {
        EXPECT_EQ(Body()->Counts().Of(kind), before.Of(kind)) << kind;
    }
    EXPECT_EQ(Bars(101), (QList<double>{1, 1, 1}));
}

TEST_F(DashboardPageTest, SettingsRemovedAfterACountLeaveNoAccountBehind)
{
    FullCount({{Days(3), "x"}});
    ASSERT_TRUE(QDir(data.Path() + "/info").removeRecursively());
    Chart(101)->RefreshButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sink.shown.isEmpty(); }, 5000));
    // With the settings folder gone, both the domain name and the error text come back empty,
    // which leaves just the quotes.
    EXPECT_EQ(sink.shown[0].text, "\"\"");
    // The one check is that of the full count. The refresh must not reach the directory with an
    // account remembered from before.
    EXPECT_EQ(directory.With([](auto& d) { return d.checks.size(); }), 1);
    ASSERT_TRUE(WaitShown());
    EXPECT_TRUE(NoData(101));
}

TEST_F(DashboardPageTest, StoppingWaitsForTheWorkerAndDropsItsResult)
{
    directory.Block();
    SetUsers({{Days(3), "x"}});
    page->SetDomain(QStringLiteral("OKTEST.LAN"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return InQuery() && frame->m_bDashboardBusy.load(); }, 5000));

    // StopWorkers blocks the window thread until the worker ends, so the held query has to be
    // released from another thread.
    std::thread release([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        directory.Release();
    });
    page->StopWorkers();  // returns only once the worker has ended
    release.join();
    EXPECT_FALSE(InQuery());
    EXPECT_FALSE(Body()->CountRunning());
    EXPECT_FALSE(frame->m_bDashboardBusy.load());
    EXPECT_FALSE(tabs.m_bBusy);
    // Runs the event loop, so a result still queued would be delivered now; the chart must stay
    // without data.
    QTest::qWait(300);
    EXPECT_FALSE(Chart(101)->m_bHasData);
    EXPECT_TRUE(Body()->Counts().NothingCounted());

    // Destroyed while its worker runs: the worker is waited for first.
    directory.Block();
    // Stopping is not final: setting the domain again starts a new count, which the destructor
    // then has to wait for.
    page->SetDomain(QStringLiteral("OKTEST.LAN"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return InQuery(); }, 5000));
    std::thread releaseAgain([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        directory.Release();
    });
    page.reset();
    releaseAgain.join();
    QTest::qWait(200);  // a result left on its way would reach a destroyed widget here
}

TEST_F(DashboardPageTest, HeaderRuleAndBodyKeepTheirPlacesAndEnterOrEscCloseNothing)
{
    for (const QSize size : {QSize(1000, 700), QSize(640, 300)}) {
        page->resize(size);
        QCoreApplication::processEvents();
        EXPECT_EQ(Body()->geometry(), QRect(0, 80, size.width(), size.height() - 80));
        const QImage image = page->grab().toImage();
        EXPECT_EQ(QColor(image.pixel(size.width() / 2, 65)), QColor(Qt::black));
        EXPECT_EQ(QColor(image.pixel(size.width() / 2, 66)), QColor(Qt::white));
        // The four charts in their quarters.
        const int w = size.width();
        const int h = size.height() - 80;
        // At 1000 by 700 the body is 1000 by 620, so chart 101 is at (5, 5) with 490 by 300, chart
        // 103 starts at x 505 with width 485, and chart 102 starts at y 315 with height 305.
        EXPECT_EQ(Chart(101)->geometry(), QRect(5, 5, (w - 10) / 2 - 5, h / 2 - 10));
        EXPECT_EQ(Chart(103)->geometry(), QRect((w - 10) / 2 + 10, 5, (w - 10) - ((w - 10) / 2 + 10), h / 2 - 10));
        EXPECT_EQ(Chart(102)->geometry(), QRect(5, h / 2 + 5, (w - 10) / 2 - 5, h / 2 - 5));
        EXPECT_EQ(Chart(104)->geometry().topLeft(), QPoint((w - 10) / 2 + 10, h / 2 + 5));
    }
    auto* title = ok::test::FindChildOrFail<QLabel>(page.get(), "dashboardTitle");
    auto* subtitle = ok::test::FindChildOrFail<QLabel>(page.get(), "dashboardSubtitle");
    ASSERT_TRUE(title && subtitle);
    EXPECT_EQ(title->text(), "Dashboard Reports");
    EXPECT_EQ(subtitle->text(), "A quick snapshot of all vital informations of Domain to make swift decisions.");

    // A QDialog closes on Escape and may accept on Enter, so it serves as a parent that would
    // react to any key the body lets through.
    QDialog host;
    page->setParent(&host);
    host.show();
    // setParent hides a widget, so the page has to be shown again.
    page->show();
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(Body(), key);
        EXPECT_TRUE(host.isVisible()) << key;
        // Zero is also the result of a rejected dialog, so this catches an accept, while the
        // visibility check above catches a reject.
        EXPECT_EQ(host.result(), 0) << key;
    }
    // The page belongs to the fixture's unique_ptr. Left as a child, it would be deleted by the
    // dialog as well.
    page->setParent(nullptr);
}

}  // namespace
}  // namespace ok::console
