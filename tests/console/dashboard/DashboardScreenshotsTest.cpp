// Writes PNGs of the dashboard for people to look at; asserts nothing about pixels.
#include <gtest/gtest.h>

#include "DashboardTestSupport.h"
#include "OstrikKestrana/dashboard/CDomainDashboard.h"
#include "OstrikKestrana/shell/CMainFrame.h"
#include "support/TestDomainFolder.h"
#include "support/TestFiles.h"
#include "support/gui/ConsoleTestServices.h"
#include "support/gui/ScopedConfigHome.h"
#include "support/gui/Screenshots.h"

#include <QDir>
#include <QFont>
#include <QPushButton>
#include <QTest>

namespace ok::console {
namespace {

using ok::test::DashboardUser;

// Renders the dashboard page for a scripted set of users and saves each rendering under a given
// name. The fixture puts one domain into a temporary data folder and points the console services
// at that folder and at a fake directory. Shoot then swaps in the users, builds a new page, sets
// the domain, waits for the counting to end and takes the picture. Services, folder and directory
// are shared by the shots of one test, while frame and page live for one call.
class DashboardScreenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        ok::test::UseConsoleFonts();
        t.Services().dataRoot = data.Path();
        t.Services().directory = &directory;
        ok::test::MakeDomain(data.Path(), "OKTEST.LAN").WriteAccount("admin", "pw", "dc1");
    }

    void Shoot(const QList<DashboardUser>& users, const QString& name, QSize size = QSize(1000, 700))
    {
        directory.users = ok::test::MakeDashboardUsers(users);
        CMainFrame frame(t.Services());
        CDomainDashboard page(t.Services());
        page.resize(size);
        page.show();
        page.SetDomain(QStringLiteral("OKTEST.LAN     "));
        // Counting goes on after SetDomain returns. The picture waits up to 10 seconds for it to
        // end, or the charts could be caught half filled.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !page.Body()->CountRunning() && page.Body()->ChartById(104)->RefreshButton()->isEnabled(); },
            10000));
        QTest::qWait(100);
        ok::test::Screenshot(page, name);
    }

    ok::test::ScopedConfigHome config;
    ok::test::TempDir data;
    ok::test::ConsoleTestServices t;
    ok::test::ScriptedDirectory directory;
};

TEST_F(DashboardScreenshots, TestDomainWithBars)
{
    const QDateTime now = t.clock.Now();
    QList<DashboardUser> users;
    // With i = 11 the user expires in 24 days, mistyped the password 33 days ago and set it 33
    // days ago.
    for (int i = 0; i < 12; ++i) users.append({now.addDays(2 + 2 * i), "x", now.addDays(-i * 3), "x", i * 3, "x"});
    // Expired 4 to 24 days ago; the other fields keep their defaults.
    for (int i = 0; i < 5; ++i) users.append({now.addDays(-4 - 5 * i), "x"});
    Shoot(users, "dashboard-counts");
    Shoot(users, "dashboard-counts-narrow", QSize(670, 560));
    // The page's size in the frame at its smallest (800 x 650): every chart
    // title, legend entry and axis value must still be whole.
    Shoot(users, "dashboard-smallest-frame", QSize(470, 534));
    // Bigger counts give the axis wider values.
    for (int i = 0; i < 1200; ++i)
        users.append({now.addDays(1 + i % 29), "x", now.addDays(-(i % 29)), "x", i % 29, "x"});
    Shoot(users, "dashboard-smallest-frame-large-counts", QSize(470, 534));
}

TEST_F(DashboardScreenshots, EmptyDomain) { Shoot({}, "dashboard-no-data"); }

}  // namespace
}  // namespace ok::console
