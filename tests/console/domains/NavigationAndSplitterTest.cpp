// A domain view: the navigation commands with their account step, the hot
// area of the entries, the splitter's drag and its stored width, the tab
// activation and the wheel.
#include <gtest/gtest.h>

#include "DomainTestKit.h"
#include "OstrikKestrana/domains/CDomainLeftPage.h"
#include "OstrikKestrana/domains/CDomainRightPage.h"
#include "OstrikKestrana/domains/CDomainView.h"
#include "OstrikKestrana/domains/CGenricTaskPane.h"
#include "OstrikKestrana/domains/CSSplitter.h"
#include "OstrikKestrana/domains/NavigationTable.h"
#include "OstrikKestrana/dashboard/CDomainDashboard.h"
#include "platform/Registry.h"
#include "support/gui/AccessibleWalk.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace ok::console {
namespace {

class DomainViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bed.AddDomain("sales", "SALES\\admin", "Secret1!", "dc1"));
        bed.directory.goodPassword = "Secret1!";
        view = std::make_unique<CDomainView>(bed.Services());
        bed.services.ScriptActiveDomain([this] { return active; });
        view->resize(1000, 600);
        view->show();
        QCoreApplication::processEvents();
        bed.services.sink.Clear();
    }
    void Break() { bed.directory.goodPassword = "changed"; }
    CDomainRightPage* Pages() const { return view->RightPage(); }

    test::DomainTestBed bed;
    QString active = QStringLiteral("SALES     ");
    std::unique_ptr<CDomainView> view;
};

TEST_F(DomainViewTest, EveryCommandTestsTheAccountFirst)
{
    const std::pair<int, int> commands[] = {{110, 0},  {116, 1}, {117, 2}, {118, 3}, {119, 4}, {120, 5},
                                            {666, 10}, {115, 9}, {112, 7}, {111, 6}, {113, 8}};
    for (const auto& [command, page] : commands) {
        // With a working account the command's page shows.
        Pages()->ShowPage(3);
        bed.directory.goodPassword = "Secret1!";
        view->LeftPage()->OnCommand(command);
        EXPECT_EQ(Pages()->CurrentPage(), page) << command;
        // With a failing one the message comes first, then the domain page.
        Pages()->ShowPage(3);
        Break();
        bed.services.sink.Clear();
        view->LeftPage()->OnCommand(command);
        EXPECT_EQ(bed.services.sink.Texts(), QStringList({"\"SALES\" Invalid credential !"})) << command;
        EXPECT_EQ(bed.services.sink.Shown()[0].kind, MessageKind::Plain);
        EXPECT_EQ(Pages()->CurrentPage(), 9) << command;
    }
    // 114 reaches the page and does nothing, not even the account test.
    const auto checks = bed.directory.WindowChecks().size();
    Pages()->ShowPage(3);
    view->LeftPage()->OnCommand(ID_NAV_NOTHING);
    EXPECT_EQ(bed.directory.WindowChecks().size(), checks);
    EXPECT_EQ(Pages()->CurrentPage(), 3);
}

TEST_F(DomainViewTest, DashboardCommandRefreshesTheDashboardOnlyWhenTheAccountWorks)
{
    auto* dashboard = qobject_cast<CDomainDashboard*>(Pages()->Page(0));
    ASSERT_NE(dashboard, nullptr);
    dashboard->Body()->SetDomain(QString());
    Break();
    view->LeftPage()->OnCommand(ID_NAV_DASHBOARD);
    EXPECT_TRUE(dashboard->Body()->DashboardDomain().isEmpty());
    bed.directory.goodPassword = "Secret1!";
    view->LeftPage()->OnCommand(ID_NAV_DASHBOARD);
    EXPECT_EQ(Pages()->CurrentPage(), 0);
    EXPECT_EQ(dashboard->Body()->DashboardDomain(), "SALES");
    dashboard->StopWorkers();
}

TEST_F(DomainViewTest, UnreadableSettingsFailTheCommandWithoutABind)
{
    active = QStringLiteral("GONE     ");
    view->LeftPage()->OnCommand(ID_NAV_EMAIL);
    EXPECT_TRUE(bed.directory.WindowChecks().isEmpty());
    // The refusal, then the domain page says it has no settings to show.
    EXPECT_EQ(bed.services.sink.Texts(), QStringList({"\"GONE\" Connection settings could not be read !",
                                                      "Settings file was not found. Please reinstall the software."}));
    EXPECT_EQ(Pages()->CurrentPage(), 9);
}

TEST_F(DomainViewTest, ClickingAnEntryPostsItsCommandOnlyOverItsText)
{
    CGenricTaskPane* pane = view->LeftPage()->TaskPane();
    QSignalSpy chosen(pane, &CGenricTaskPane::commandChosen);
    const QRect entry = pane->EntryRect(ID_NAV_EMAIL);
    ASSERT_FALSE(entry.isEmpty());
    const int hot = CGenricTaskPane::HotWidth("Email Configuration");
    const QFontMetrics entryFont(CGenricTaskPane::EntryFont());
    EXPECT_EQ(hot, entryFont.horizontalAdvance("Email Configuration") + entryFont.averageCharWidth() + 36);
    EXPECT_EQ(CGenricTaskPane::HotWidth(QString()), 36);

    const QPoint overText(entry.left() + 30, entry.center().y());
    const QPoint rightOfText(hot + 5, entry.center().y());
    ASSERT_LT(rightOfText.x(), entry.right());
    EXPECT_EQ(pane->CommandAt(overText), ID_NAV_EMAIL);
    EXPECT_EQ(pane->CommandAt(rightOfText), 0);
    // Blank rows are never hit.
    EXPECT_EQ(pane->CommandAt(QPoint(entry.left() + 30, entry.top() - 5)), 0);

    QTest::mouseMove(pane, overText);
    EXPECT_EQ(pane->HotCommand(), ID_NAV_EMAIL);
    EXPECT_EQ(pane->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(pane, rightOfText);
    EXPECT_EQ(pane->HotCommand(), 0);
    EXPECT_EQ(pane->cursor().shape(), Qt::ArrowCursor);

    QTest::mouseClick(pane, Qt::LeftButton, {}, rightOfText);
    QTest::mouseClick(pane, Qt::RightButton, {}, overText);
    QTest::mouseClick(pane, Qt::LeftButton, {}, overText);
    EXPECT_EQ(chosen.size(), 0);  // posted: after the click was handled
    QCoreApplication::processEvents();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toInt(), ID_NAV_EMAIL);
    EXPECT_EQ(Pages()->CurrentPage(), 7);
}

// Tab until the navigation pane has the focus (false when Tab never gets there).
bool TabToPane(CGenricTaskPane* pane)
{
    for (int i = 0; i < 200 && !pane->hasFocus(); ++i) {
        // Without a focus (a click on a control that takes none) Tab starts from the window.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : pane->window(), Qt::Key_Tab);
    }
    return pane->hasFocus();
}

TEST_F(DomainViewTest, KeysAloneReachEveryPageThroughThePane)
{
    CGenricTaskPane* pane = view->LeftPage()->TaskPane();
    ASSERT_TRUE(test::ActivateWindow(view.get()));
    // The pages of the entries from the top, both groups.
    const int pages[] = {0, 1, 2, 3, 4, 5, 10, 9, 7, 6, 8};
    for (int i = 0; i < 11; ++i) {
        Pages()->ShowPage(i == 3 ? 4 : 3);
        ASSERT_TRUE(TabToPane(pane)) << i;
        QTest::keyClick(pane, Qt::Key_Home);
        for (int down = 0; down < i; ++down) QTest::keyClick(pane, Qt::Key_Down);
        QTest::keyClick(pane, i % 2 == 0 ? Qt::Key_Return : Qt::Key_Space);
        QCoreApplication::processEvents();
        EXPECT_EQ(Pages()->CurrentPage(), pages[i]) << i;
    }
    // The ends hold; each choice tests the account as a click does.
    EXPECT_EQ(pane->CurrentEntry(), 10);
    QTest::keyClick(pane, Qt::Key_Down);
    EXPECT_EQ(pane->CurrentEntry(), 10);
    QTest::keyClick(pane, Qt::Key_Home);
    QTest::keyClick(pane, Qt::Key_Up);
    EXPECT_EQ(pane->CurrentEntry(), 0);
    Break();
    QTest::keyClick(pane, Qt::Key_Down);
    QTest::keyClick(pane, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(bed.services.sink.Texts(), QStringList({"\"SALES\" Invalid credential !"}));
    EXPECT_EQ(Pages()->CurrentPage(), 9);
}

TEST_F(DomainViewTest, ThePaneIsMarkedOnlyWhileItHasTheKeyboardFocus)
{
    CGenricTaskPane* pane = view->LeftPage()->TaskPane();
    const QImage asEver = pane->grab().toImage();
    // A window that hands the pane its focus on opening shows no frame.
    ASSERT_TRUE(test::ActivateWindow(view.get()));
    EXPECT_EQ(pane->grab().toImage(), asEver);
    // A click chooses but gives no focus: the pane looks as ever.
    pane->clearFocus();
    const QPoint soon = pane->EntryRect(ID_NAV_SOON_TO_EXPIRE).topLeft() + QPoint(30, 8);
    QTest::mouseClick(pane, Qt::LeftButton, {}, soon);
    QCoreApplication::processEvents();
    EXPECT_FALSE(pane->hasFocus());
    // Nor does the splitter around it take the focus, a nameless container.
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(Pages()->CurrentPage(), 1);
    QTest::mouseMove(pane, QPoint(2, pane->height() - 2));  // away from the entries
    EXPECT_EQ(pane->grab().toImage(), asEver);

    ASSERT_TRUE(TabToPane(pane));
    EXPECT_EQ(pane->CurrentEntry(), 1);  // the keyboard goes on from the entry chosen
    EXPECT_NE(pane->grab().toImage(), asEver);
    QTest::keyClick(pane, Qt::Key_Tab);
    EXPECT_FALSE(pane->hasFocus());
    EXPECT_EQ(pane->grab().toImage(), asEver);
}

TEST_F(DomainViewTest, AccessibilityToolsSeeAndPressTheEntries)
{
    CGenricTaskPane* pane = view->LeftPage()->TaskPane();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(pane);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), "Reports and Settings");
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* item = list->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->parent(), list);
        EXPECT_EQ(list->indexOfChild(item), i);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_TRUE(pane->rect().contains(pane->mapFromGlobal(item->rect().center()))) << i;
        EXPECT_EQ(list->childAt(item->rect().center().x(), item->rect().center().y()), item);
        names << item->text(QAccessible::Name);
    }
    EXPECT_EQ(names, QStringList({"Dashboard", "Soon to Expire Users", "Users whose Password Never Expires",
                                  "Users with Expired Password", "Recent Logon Failures", "Password Change Reports",
                                  "\"Change Password at Next Logon\"Users", "Domain Configuration",
                                  "Email Configuration", "Alert Configuration", "Schedule Reports"}));

    // Pressing an entry chooses it as a click does, account test first.
    QAccessibleActionInterface* press = list->child(8)->actionInterface();
    ASSERT_NE(press, nullptr);
    EXPECT_EQ(press->actionNames(), QStringList({QAccessibleActionInterface::pressAction()}));
    press->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    EXPECT_EQ(Pages()->CurrentPage(), 7);
    Break();
    list->child(9)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    EXPECT_EQ(Pages()->CurrentPage(), 9);

    // The focused entry is the one the keyboard is on: after the refused
    // press, that of the page shown, "Domain Configuration".
    ASSERT_TRUE(test::ActivateWindow(view.get()));
    if (pane->hasFocus()) QTest::keyClick(pane, Qt::Key_Tab);
    EXPECT_EQ(list->focusChild(), nullptr);
    ASSERT_TRUE(TabToPane(pane));
    EXPECT_EQ(list->focusChild(), list->child(7));
    EXPECT_TRUE(list->child(7)->state().focused);
    EXPECT_FALSE(list->child(9)->state().focused);
    QTest::keyClick(pane, Qt::Key_Down);
    EXPECT_EQ(list->focusChild(), list->child(8));
    EXPECT_TRUE(list->child(8)->state().focused);
    EXPECT_FALSE(list->child(7)->state().focused);
}

TEST_F(DomainViewTest, TabActivationTestsTheAccount)
{
    Pages()->ShowPage(2);
    view->OnDomainTabActivated("SALES     ");
    EXPECT_TRUE(bed.services.sink.Shown().isEmpty());
    EXPECT_EQ(Pages()->CurrentPage(), 2);  // the page shown stays
    Break();
    view->OnDomainTabActivated("SALES     ");
    EXPECT_EQ(bed.services.sink.Texts(), QStringList({"\"SALES\" Invalid credential !"}));
    EXPECT_EQ(Pages()->CurrentPage(), 9);
    const auto checks = bed.directory.WindowChecks().size();
    view->OnDomainTabActivated(QString());
    EXPECT_EQ(bed.directory.WindowChecks().size(), checks);
}

// When a failed account test leads to the domain configuration page, the
// navigation list marks and focuses that page's entry, however the test came
// (an entry chosen by keys or by a click, a tab opening): no other entry
// still looks current.
TEST_F(DomainViewTest, AFailedAccountTestMarksAndFocusesTheDomainConfigurationEntry)
{
    CGenricTaskPane* pane = view->LeftPage()->TaskPane();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(pane);
    ASSERT_NE(list, nullptr);
    const auto entryOf = [pane](const QString& text) {
        for (int i = 0; i < pane->EntryCount(); ++i) {
            if (pane->EntryText(i) == text) return i;
        }
        return -1;
    };
    const int domainEntry = entryOf("Domain Configuration");
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"keys",
         [&] {
             ASSERT_TRUE(TabToPane(pane));
             QTest::keyClick(pane, Qt::Key_Home);
             for (int down = 0; down < 3; ++down) QTest::keyClick(pane, Qt::Key_Down);
             QTest::keyClick(pane, Qt::Key_Return);
         }},
        {"click",
         [&] {
             pane->clearFocus();
             QTest::mouseClick(pane, Qt::LeftButton, {}, pane->EntryRect(ID_NAV_EMAIL).topLeft() + QPoint(30, 8));
         }},
        {"tab opening",
         [&] {
             ASSERT_TRUE(TabToPane(pane));
             QTest::keyClick(pane, Qt::Key_Home);
             QTest::keyClick(pane, Qt::Key_Down);
             view->OnDomainTabActivated("SALES     ");
         }},
    };
    for (const auto& [what, way] : ways) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(test::ActivateWindow(view.get()));
        Pages()->ShowPage(3);
        Break();
        bed.services.sink.Clear();
        way();
        QCoreApplication::processEvents();
        EXPECT_EQ(bed.services.sink.Texts(), QStringList({"\"SALES\" Invalid credential !"}));
        EXPECT_EQ(Pages()->CurrentPage(), 9);
        EXPECT_EQ(pane->CurrentEntry(), domainEntry);
        EXPECT_TRUE(pane->hasFocus());
        EXPECT_EQ(list->focusChild(), list->child(domainEntry));
        for (int i = 0; i < list->childCount(); ++i) EXPECT_EQ(list->child(i)->state().focused, i == domainEntry) << i;
        bed.directory.goodPassword = "Secret1!";
    }
}

TEST_F(DomainViewTest, SplitterStartsAt325AndReleasesWhereTheTableSays)
{
    CSSplitter* splitter = view->Splitter();
    EXPECT_EQ(view->LeftPage()->geometry(), QRect(0, 0, 325, 600));
    EXPECT_EQ(view->RightPage()->geometry(), QRect(330, 0, 670, 600));

    struct Case {
        int releaseX, leftWidth;
    };
    for (const Case& c : {Case{150, 198}, Case{195, 193}, Case{400, 348}, Case{300, 298}}) {
        const int bar = splitter->LeftPaneWidth() + 2;
        QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(bar, 100));
        ASSERT_TRUE(splitter->IsDragging());
        EXPECT_FALSE(splitter->TrackerRect().isEmpty());
        QTest::mouseMove(splitter, QPoint(c.releaseX, 100));
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(c.releaseX, 100));
        EXPECT_FALSE(splitter->IsDragging());
        EXPECT_EQ(view->LeftPage()->width(), c.leftWidth) << c.releaseX;
        EXPECT_EQ(view->RightPage()->x(), c.leftWidth + 5) << c.releaseX;
    }
}

// A drag gives the bar the focus. A completed drag leaves it there; Esc
// during a drag gives it back to where it was (the bar itself after an
// earlier drag), or to nothing when nothing had it.
TEST_F(DomainViewTest, ACompletedDragKeepsTheFocusOnTheBarAndEscGivesItBack)
{
    CSSplitter* splitter = view->Splitter();
    CGenricTaskPane* pane = view->LeftPage()->TaskPane();
    const auto drag = [&](bool esc) {
        QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(splitter->LeftPaneWidth() + 2, 100));
        EXPECT_TRUE(splitter->hasFocus());
        QTest::mouseMove(splitter, QPoint(280, 100));
        if (esc) QTest::keyClick(splitter, Qt::Key_Escape);
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(280, 100));
        QCoreApplication::processEvents();
    };
    pane->setFocus(Qt::TabFocusReason);
    drag(false);
    EXPECT_TRUE(splitter->hasFocus());
    drag(true);
    EXPECT_TRUE(splitter->hasFocus());
    pane->setFocus(Qt::TabFocusReason);
    drag(true);
    EXPECT_TRUE(pane->hasFocus());
    pane->clearFocus();
    drag(true);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

TEST_F(DomainViewTest, EscCancelsADragAndTheWidthSurvivesNarrowing)
{
    CSSplitter* splitter = view->Splitter();
    QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(327, 100));
    QTest::mouseMove(splitter, QPoint(250, 100));
    QTest::keyClick(splitter, Qt::Key_Escape);
    EXPECT_FALSE(splitter->IsDragging());
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(250, 100));
    EXPECT_EQ(view->LeftPage()->width(), 325);

    // Narrower than the pane: kept 10 from the right; it comes back when wider.
    view->resize(200, 600);
    EXPECT_EQ(view->LeftPage()->width(), 188);
    view->resize(1000, 600);
    EXPECT_EQ(view->LeftPage()->width(), 325);
}

// The splitter's width lives under the console's own profile key.
const QString kProfileKey = "Software\\Local AppWizard-Generated Applications\\Kestrana\\splt\\init_v57355";

TEST_F(DomainViewTest, TheWidthIsStoredAndTheNextViewStartsWithIt)
{
    CSSplitter* splitter = view->Splitter();
    QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(327, 100));
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(260, 100));
    view.reset();
    QString stored;
    ASSERT_EQ(ReadRegistryString(RegistryRoot::CurrentUser, kProfileKey, "VertSplitPos", &stored), 1);
    EXPECT_EQ(stored, "258");
    CDomainView next(bed.Services());
    next.resize(1000, 600);
    EXPECT_EQ(next.LeftPage()->width(), 258);

    // A hand-edited value is kept within what a drag can make.
    ASSERT_EQ(WriteRegistryString(RegistryRoot::CurrentUser, SplitterProfileKey(), SplitterProfileValue(), "20"), 1);
    CDomainView narrow(bed.Services());
    narrow.resize(1000, 600);
    EXPECT_EQ(narrow.LeftPage()->width(), 198);
}

TEST_F(DomainViewTest, AWidthKeptUnderTheEarlierKeyIsCarriedOver)
{
    view.reset();  // it stored its width: start from a profile without one
    ASSERT_TRUE(QFile::remove(RegistryFilePath(RegistryRoot::CurrentUser)));
    const QString earlier = "Software\\Local AppWizard-Generated Applications\\Ostrik Kestrana\\splt\\init_v57355";
    ASSERT_EQ(WriteRegistryString(RegistryRoot::CurrentUser, earlier, "VertSplitPos", "240"), 1);
    {
        CDomainView carried(bed.Services());
        carried.resize(1000, 600);
        EXPECT_EQ(carried.LeftPage()->width(), 240);
    }
    QString stored;
    ASSERT_EQ(ReadRegistryString(RegistryRoot::CurrentUser, kProfileKey, "VertSplitPos", &stored), 1);
    EXPECT_EQ(stored, "240");

    // Once the profile key holds a width, the earlier one no longer counts.
    ASSERT_EQ(WriteRegistryString(RegistryRoot::CurrentUser, kProfileKey, "VertSplitPos", "300"), 1);
    CDomainView next(bed.Services());
    next.resize(1000, 600);
    EXPECT_EQ(next.LeftPage()->width(), 300);
}

}  // namespace
}  // namespace ok::console
