// Generate on a slow domain, inside the whole console: the query runs on the
// window thread while the window keeps painting; a close request, a tab
// change and Remove Domain that arrive meanwhile wait for its end and then
// run in order; no click or key reaches the page meanwhile.

#include "../domains/DomainTestKit.h"
#include "OstrikKestrana/controls/CGenLinkButtons.h"
#include "OstrikKestrana/domains/COstrikKestranaView.h"
#include "OstrikKestrana/domains/COstrikTabCtrl.h"
#include "OstrikKestrana/reports/CReportPage.h"
#include "OstrikKestrana/shell/CMainFrame.h"
#include "ReportPageFixture.h"
#include "common/directory/LdapWaiting.h"
#include "support/gui/FindChild.h"
#include "support/gui/Screenshots.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace ok::test {
namespace {

using ok::console::CMainFrame;
using ok::console::CReportPage;

// The slow part of a query: waits as a directory connection does, letting
// the window work between the steps.
void SlowDirectoryFor(int ms)
{
    QElapsedTimer spent;
    spent.start();
    while (spent.elapsed() < ms) {
        ok::LdapWaitScope::Breathe();
        QThread::msleep(2);
    }
}

class GenerateWhileQuerying : public ::testing::Test {
protected:
    // The messages of one kind.
    QStringList Shown(ok::console::MessageKind kind) const
    {
        QStringList texts;
        for (const ShownMessage& message : bed.services.sink.Shown()) {
            if (message.kind == kind) texts << message.text;
        }
        return texts;
    }
    // The domain folders under info/, lower case.
    QString DomainFolders() const
    {
        return QDir(bed.DataRoot() + QStringLiteral("/info"))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
            .join(' ')
            .toLower();
    }

    void SetUp() override
    {
        ASSERT_TRUE(bed.AddDomain(QStringLiteral("alpha")));
        ASSERT_TRUE(bed.AddDomain(QStringLiteral("beta")));
        // The dashboard counts through the bed's directory; the page gets its
        // own, so only the page's query runs the test's steps.
        bed.directory.queryFails = true;
        view = bed.OpenConsole(frame);
        // The dashboard of the first tab counts once on its own (and its
        // query fails); the test starts when it is done.
        QTRY_VERIFY_WITH_TIMEOUT(!Shown(ok::console::MessageKind::Error).isEmpty(), 20000);
        QTRY_VERIFY(!frame->m_bDashboardBusy.load());
        bed.services.sink.Clear();
        ok::console::CSelDomainUsersInfo user;
        user.m_strName = QStringLiteral("ann");
        user.m_strDN = QStringLiteral("CN=ann,DC=alpha");
        user.m_strPasswordExpiry = QStringLiteral("Never Expired");
        directory.users = {user, user};
        pageServices = bed.Services();
        pageServices.directory = &directory;
        page = ok::console::MakeReportPage(ok::ReportKind::NeverExpires, pageServices);
        page->resize(900, 600);
        page->show();
        QCoreApplication::processEvents();
    }

    ok::console::COstrikTabCtrl* Tabs() const { return view->TabCtrl(); }

    DomainTestBed bed;
    std::unique_ptr<CMainFrame> frame;
    ok::console::COstrikKestranaView* view = nullptr;
    ok::test::ScriptedDirectory directory;
    ok::console::ConsoleServices pageServices;
    std::unique_ptr<CReportPage> page;
};

TEST_F(GenerateWhileQuerying, TabChangeRemoveDomainAndCloseWaitForItsEndThenRunInOrder)
{
    using ok::console::MessageKind;
    ASSERT_EQ(Tabs()->GetActiveTab(), 0);
    const QString first = Tabs()->GetTabLabel(0).trimmed();
    const QString second = Tabs()->GetTabLabel(1).trimmed();
    QSignalSpy closed(frame.get(), &CMainFrame::frameClosed);
    QStringList duringQuery;
    directory.whileQuerying = [&] {
        // Requests that reach the window while the query waits (here from
        // timers, which the window keeps serving).
        QTimer::singleShot(0, Tabs(), [&] { Tabs()->SetActiveTab(1); });
        QTimer::singleShot(0, frame.get(), [&] { frame->OnRemoveDomain(); });
        QTimer::singleShot(0, frame.get(), [&] { frame->close(); });
        SlowDirectoryFor(300);
        duringQuery << QString::number(frame->isVisible()) << QString::number(Tabs()->GetActiveTab())
                    << QString::number(Shown(MessageKind::Question).size()) << DomainFolders();
    };
    for (int i = 0; i < 6; ++i) bed.services.sink.Answer(QMessageBox::Yes);
    page->OnGenerateReport();

    // Nothing ran during the query: the frame stayed open on its tab, no
    // question was asked and no folder went.
    EXPECT_EQ(duringQuery.join(' ').toStdString(), "1 0 0 alpha beta");
    EXPECT_EQ(page->Report().RowCount(), 2);
    EXPECT_EQ(directory.lastAccount.domain, first);

    // Then each ran once, in the order they came: the tab change, the
    // removal of the domain it made active, the close.
    QTRY_VERIFY(!frame->isVisible());
    EXPECT_EQ(Shown(MessageKind::Question),
              QStringList({"Do you want to remove domain: \n" + second,
                           QStringLiteral("Are you sure you want to close the application ?")}));
    EXPECT_EQ(DomainFolders(), first.toLower());
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(GenerateWhileQuerying, TheWindowPaintsButNoClickOrKeyReachesThePage)
{
    int paintsDuringQuery = 0;
    int messagesDuringQuery = -1;
    directory.whileQuerying = [&] {
        auto* generate = FindChildOrFail<QPushButton>(page.get(), "btnGenerate");
        auto* save = FindChildOrFail<ok::console::CGenLinkButtons>(page.get(), "lnkSave");
        QTest::mouseClick(generate, Qt::LeftButton);
        QTest::mouseClick(save, Qt::LeftButton);
        QTest::keyClick(generate, Qt::Key_Space);
        QTest::keyClick(page.get(), Qt::Key_Return);
        // A click that was already on its way when the query began.
        QCoreApplication::postEvent(page.get(), new ok::console::LinkClickedEvent(CReportPage::kEmailLinkId));
        struct PaintCounter : QObject {
            int* count;
            explicit PaintCounter(int* c) : count(c) {}
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint) ++*count;
                return false;
            }
        } counter(&paintsDuringQuery);
        page->installEventFilter(&counter);
        page->update();
        SlowDirectoryFor(200);
        page->removeEventFilter(&counter);
        // For people to look at: the page as it stands while the query waits.
        page->grab().save(ok::test::ScreenshotPath(QStringLiteral("report_page_during_generate")));
        // Any kind: the page says "no data" with an exclamation, success with information.
        messagesDuringQuery = bed.services.sink.Shown().size();
    };
    page->OnGenerateReport();
    QCoreApplication::processEvents();

    EXPECT_GT(paintsDuringQuery, 0);
    EXPECT_EQ(messagesDuringQuery, 0);
    // One generation, its rows once; no save or mail was started.
    EXPECT_EQ(directory.queries, 1);
    EXPECT_EQ(page->Report().RowCount(), 2);
    EXPECT_TRUE(Shown(ok::console::MessageKind::Information).isEmpty())
        << bed.services.sink.Texts().join('|').toStdString();
    EXPECT_TRUE(Shown(ok::console::MessageKind::Exclamation).isEmpty())
        << bed.services.sink.Texts().join('|').toStdString();
    EXPECT_TRUE(bed.services.runner.Ran().isEmpty()) << bed.services.runner.Ran().join('|').toStdString();
    EXPECT_FALSE(page->Generating());
}

}  // namespace
}  // namespace ok::test
