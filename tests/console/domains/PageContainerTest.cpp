// The page container: which page each index shows, what it loads and when,
// the dashboard and wheel hand-overs, and where the pages sit.
#include <gtest/gtest.h>

#include "DomainTestKit.h"
#include "OstrikKestrana/domains/CDomainReports.h"
#include "OstrikKestrana/domains/CDomainRightPage.h"
#include "OstrikKestrana/reports/CReportPage.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace ok::console {
namespace {

// What happened to the pages, in order, across all of them.
QStringList g_events;

// Has every member a page can have.
class RecordingPage : public QWidget {
public:
    // The name is not set here: objectName() is read as each event is recorded, so "pageDashboard"
    // and the like come from outside this class.
    RecordingPage(const ConsoleServices&, QWidget* parent) : QWidget(parent) {}
    void SetDomain(const QString& domain) { g_events << objectName() + " domain " + domain; }
    bool Load(const QString& domain)
    {
        // isVisible() is true only when the parents are shown too, so "shown" depends on SetUp
        // having shown the container.
        g_events << objectName() + " load " + domain + (isVisible() ? " shown" : " hidden");
        return true;
    }
    void OnMouseWheel(int delta) { g_events << objectName() + " wheel " + QString::number(delta); }
    bool LoadDomainSettings()
    {
        g_events << objectName() + " load9" + (isVisible() ? " shown" : " hidden");
        return true;
    }
    void EnterPageMode() { g_events << objectName() + " pagemode"; }
    void StopWorkers() { g_events << objectName() + " stop"; }
};

// The real table's places and captions with recording pages in them.
std::vector<DomainPageEntry> RecordingTable()
{
    std::vector<DomainPageEntry> table = DomainPageTable();
    for (DomainPageEntry& entry : table) {
        // The placeholder keeps its real type, so it records nothing and a test can still cast it
        // to CDomainReports.
        if (entry.index != kNoPage) entry.type = PageOf<RecordingPage>();
    }
    return table;
}

class PageContainer : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_events.clear();
        container = std::make_unique<CDomainRightPage>(bed.Services(), nullptr, table);
        // The lambda reads the member at each call, so a test changes the active domain by
        // changing that string.
        bed.services.ScriptActiveDomain([this] { return active; });
        container->resize(800, 500);
        container->show();
    }
    QList<QWidget*> Visible() const
    {
        QList<QWidget*> shown;
        for (QWidget* page : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (page->isVisible()) shown << page;
        }
        return shown;
    }

    // Members are destroyed in reverse order, so the container goes before the table and the
    // services it was built from.
    test::DomainTestBed bed;
    std::vector<DomainPageEntry> table = RecordingTable();
    std::unique_ptr<CDomainRightPage> container;
    // Padded to ten characters like a tab label, so the tests can tell where the spaces are
    // trimmed and where they are passed on.
    QString active = QStringLiteral("SALES     ");
};

TEST_F(PageContainer, StartsOnTheDashboardWithEveryPageCreatedOnceUnderTheBand)
{
    EXPECT_EQ(container->CurrentPage(), 0);
    EXPECT_EQ(container->Caption(), "Dashboard");
    EXPECT_EQ(Visible(), QList<QWidget*>({container->Page(0)}));
    // Indexes 0 to 10 make eleven pages and the placeholder is the twelfth, which leaves no room
    // for the band as a child widget.
    EXPECT_EQ(container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 12);
    for (const DomainPageEntry& entry : table) {
        QWidget* page = container->PageByTemplate(entry.templateId);
        ASSERT_NE(page, nullptr) << entry.templateId;
        EXPECT_EQ(page->geometry(), QRect(0, 24, 800, 476)) << entry.templateId;
    }
    container->resize(640, 300);
    // Page 7 is hidden at this point, so a resize has to place hidden pages as well: below the
    // band of 24 that leaves 300 - 24 = 276.
    EXPECT_EQ(container->Page(7)->geometry(), QRect(0, 24, 640, 276));
}

// The navigation's report entries reach the real report pages, each of its kind.
TEST(PageTable, EachReportIndexHoldsTheReportPageOfItsKind)
{
    test::DomainTestBed bed;
    CDomainRightPage container(bed.Services());
    const std::pair<int, ReportKind> pages[] = {{1, ReportKind::SoonToExpire},    {2, ReportKind::NeverExpires},
                                                {3, ReportKind::Expired},         {4, ReportKind::RecentLogonFailures},
                                                {5, ReportKind::PasswordChanged}, {10, ReportKind::ChangeAtNextLogon}};
    for (const auto& [index, kind] : pages) {
        auto* page = qobject_cast<CReportPage*>(container.Page(index));
        ASSERT_NE(page, nullptr) << index;
        EXPECT_EQ(page->Description().kind, kind) << index;
    }
}

TEST_F(PageContainer, ShowPageByIndex)
{
    for (int index = 0; index <= 10; ++index) {
        g_events.clear();
        container->ShowPage(index);
        EXPECT_EQ(container->CurrentPage(), index);
        EXPECT_EQ(Visible(), QList<QWidget*>({container->Page(index)})) << index;
        const auto entry = std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.index == index; });
        EXPECT_EQ(container->Caption(), entry->caption);
        const QString name = container->Page(index)->objectName();
        if (index >= 6 && index <= 8) {
            // Shown first, then loaded with the active domain, trimmed.
            EXPECT_EQ(g_events, QStringList({name + " load SALES shown"})) << index;
        } else if (index == 9) {
            // Page 9 differs from 6 to 8: its settings are loaded while it is still hidden, and
            // page mode is entered afterwards.
            EXPECT_EQ(g_events, QStringList({name + " load9 hidden", name + " pagemode"}));
        } else {
            EXPECT_TRUE(g_events.isEmpty()) << index;
        }
    }
    // Any other index shows nothing and keeps the caption; the index is kept.
    for (int index : {-1, 11, 318}) {
        // Page 7 comes first so that each turn has a visible page to hide and a known caption to
        // keep. 318 is the placeholder's template id, not an index, so it shows nothing either.
        container->ShowPage(7);
        container->ShowPage(index);
        EXPECT_TRUE(Visible().isEmpty()) << index;
        EXPECT_EQ(container->Caption(), "Email Configuration");
        EXPECT_EQ(container->CurrentPage(), index);
    }
    // The placeholder is never shown.
    EXPECT_FALSE(container->PageByTemplate(318)->isVisible());
}

TEST_F(PageContainer, SettingsPagesReloadOnEveryShowButNeverWithoutADomain)
{
    container->ShowPage(7);
    container->ShowPage(7);
    // Showing the page that is already current loads it again; a shortcut for an unchanged index
    // would give 1 here.
    EXPECT_EQ(g_events.count("pageEMailSettings load SALES shown"), 2);
    g_events.clear();
    active.clear();
    container->ShowPage(6);
    EXPECT_TRUE(g_events.isEmpty());
    // Without a domain only the load is left out; the page still comes up.
    EXPECT_TRUE(container->Page(6)->isVisible());
}

TEST_F(PageContainer, DashboardAndWheelReachOnlyTheirPages)
{
    container->ShowPage(0);
    container->RefreshDashboard("SALES     ");
    // The dashboard gets the domain as given, with its padding, while the settings pages get it
    // trimmed.
    EXPECT_EQ(g_events, QStringList({"pageDashboard domain SALES     "}));
    g_events.clear();
    container->ShowPage(1);
    container->RefreshDashboard("SALES");
    EXPECT_TRUE(g_events.isEmpty());

    for (int index = 0; index <= 10; ++index) {
        container->ShowPage(index);
        g_events.clear();
        // Qt counts 120 wheel units to a usual notch. The recording pages all have OnMouseWheel,
        // so a wheel step sent to a page outside 6 to 8 would show up as an event.
        container->ForwardMouseWheel(-120);
        const QStringList expected = index >= 6 && index <= 8
                                         ? QStringList({container->Page(index)->objectName() + " wheel -120"})
                                         : QStringList();
        EXPECT_EQ(g_events, expected) << index;
    }
}

TEST_F(PageContainer, StopWorkersReachesEveryPageThatHasWorkers)
{
    // Only the dashboard is visible now, so the hidden pages must be reached too. The count also
    // relies on building and first showing the container recording nothing.
    container->StopWorkers();
    EXPECT_EQ(g_events.size(), 11);  // every page but the placeholder
    EXPECT_TRUE(g_events.contains("pageDashboard stop"));
}

// A settings page that only has a scroll area.
class ScrollingPage : public QScrollArea {
public:
    ScrollingPage(const ConsoleServices&, QWidget* parent) : QScrollArea(parent)
    {
        auto* content = new QWidget;
        // Far taller than the 400 - 24 = 376 pixels the page gets, so the scroll bar has a range
        // to move in.
        content->setMinimumHeight(2000);
        setWidget(content);
        setWidgetResizable(true);
    }
    void Load(const QString&) {}
};

TEST_F(PageContainer, APageWithoutWheelHandlingScrollsItsAreaOneLinePerNotch)
{
    std::vector<DomainPageEntry> scrolling = DomainPageTable();
    for (DomainPageEntry& entry : scrolling) {
        entry.type = entry.index == kPageEmailConfiguration ? PageOf<ScrollingPage>() : PageOf<RecordingPage>();
    }
    CDomainRightPage pages(bed.Services(), nullptr, scrolling);
    bed.services.ScriptActiveDomain([] { return QStringLiteral("SALES"); });
    pages.resize(600, 400);
    pages.show();
    pages.ShowPage(kPageEmailConfiguration);
    QScrollBar* bar = static_cast<QScrollArea*>(pages.Page(kPageEmailConfiguration))->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    pages.ForwardMouseWheel(-120);
    EXPECT_EQ(bar->value(), bar->singleStep());
    // The parts have to be added up between calls: -40 three times gives -120, hence one more
    // single step and not three.
    for (int i = 0; i < 3; ++i) pages.ForwardMouseWheel(-40);  // three small steps make one notch
    EXPECT_EQ(bar->value(), 2 * bar->singleStep());
    pages.ShowPage(kPageSoonToExpire);
    pages.ForwardMouseWheel(-120);
    EXPECT_EQ(bar->value(), 2 * bar->singleStep());
}

TEST_F(PageContainer, PlaceholderSwallowsEsc)
{
    auto* placeholder = qobject_cast<CDomainReports*>(container->PageByTemplate(318));
    ASSERT_NE(placeholder, nullptr);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // A key event starts out accepted and QWidget's default handler ignores it, so an event still
    // accepted afterwards shows that the key was taken and not just passed on.
    QCoreApplication::sendEvent(placeholder, &esc);
    EXPECT_TRUE(esc.isAccepted());
}

}  // namespace
}  // namespace ok::console
