/*
 * Exercises the main frame together with the application looks and the reading of the active
 * domain. Fakes stand in for the tab control and the main view, and the tests steer them by
 * setting plain fields and then read what was recorded. Each frame test has its own configuration
 * and data folder, so stored looks, first-run markers and domain folders do not carry over from
 * one test to the next. Questions are answered through the message sink, whose answer must be
 * given before the command that asks. The removal of a tab is posted, so its effect appears only
 * after events are processed.
 */
#include <gtest/gtest.h>

#include "OstrikKestrana/controls/GenericBars.h"
#include "OstrikKestrana/controls/MPCStatusBar.h"
#include "OstrikKestrana/controls/ApplicationLooks.h"
#include "OstrikKestrana/core/ActiveDomain.h"
#include "OstrikKestrana/shell/CMainFrame.h"
#include "platform/CaseInsensitivePath.h"
#include "platform/Registry.h"
#include "support/TestFiles.h"
#include "support/gui/ConsoleTestServices.h"
#include "support/gui/FindChild.h"
#include "support/gui/ScopedConfigHome.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace ok::console {
namespace {

using ok::test::FindChildOrFail;

// The tests change these public fields directly, even after the frame has been linked, and each
// getter reads them afresh.
class FakeTabs final : public DomainTabsSeam {
public:
    int GetActiveTab() const override { return active; }
    // value() gives an empty string for an index outside the list, so -1 or a list never filled is
    // harmless here.
    QString GetTabLabel(int index) const override { return labels.value(index); }
    QString GetTabFolder(int index) const override { return folders.value(index); }
    // Stands for no active tab, the state before a test chooses one.
    int active = -1;
    QStringList labels;
    QStringList folders;
};

class FakeView final : public MainViewSeam {
public:
    explicit FakeView(QString dataRoot) : m_dataRoot(std::move(dataRoot)) {}
    void OnAddDomain() override { ++addDomainCalls; }
    void OnRemoveDomainTab(int index) override { removedTabs.append(index); }
    // Notes the domain and whether its folder was there at that moment. The flag lets a test prove
    // that stopping came before deleting, which the final state of the disk could not show.
    void StopDomainWorkers(const QString& domain) override
    {
        // The workers are stopped while the domain's folder still exists.
        stopped.append({domain, !ResolveNameIgnoringCase(m_dataRoot + QStringLiteral("/info"), domain).isEmpty()});
    }
    int addDomainCalls = 0;
    QList<int> removedTabs;
    QList<std::pair<QString, bool>> stopped;

private:
    QString m_dataRoot;
};

class MainFrameTest : public ::testing::Test {
protected:
    // The frame works on the data folder through the services, so the root is set before a test
    // builds any frame.
    void SetUp() override { t.Services().dataRoot = data.Path(); }
    std::unique_ptr<CMainFrame> MakeFrame() { return std::make_unique<CMainFrame>(t.Services()); }

    // Declared first, so it is in place before the services exist and is taken down after them.
    ok::test::ScopedConfigHome config;
    ok::test::TempDir data;
    ok::test::ConsoleTestServices t;
};

// Separators have no text, so they are written as "-" to let a comparison cover the grouping of a
// menu as well as its entries.
QStringList ActionTexts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (QAction* action : actions) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// The texts are compared with their ampersands, which set the access keys, so moving an access key
// fails the test just as a new wording would.
TEST_F(MainFrameTest, MenuToolbarAndWindowAsTheUserSeesThem)
{
    auto frame = MakeFrame();
    EXPECT_EQ(frame->windowTitle(), "Kestrana");
    EXPECT_EQ(frame->minimumSize(), QSize(800, 650));

    EXPECT_EQ(ActionTexts(frame->MenuBar()->actions()), QStringList({"&File", "&View", "&Help"}));
    auto* file = FindChildOrFail<QMenu>(frame.get(), "menuFile");
    auto* view = FindChildOrFail<QMenu>(frame.get(), "menuView");
    auto* looks = FindChildOrFail<QMenu>(frame.get(), "menuApplicationLook");
    auto* office = FindChildOrFail<QMenu>(frame.get(), "menuOffice2007");
    auto* help = FindChildOrFail<QMenu>(frame.get(), "menuHelp");
    ASSERT_TRUE(file && view && looks && office && help);
    EXPECT_EQ(ActionTexts(file->actions()), QStringList({"Add Domain", "Remove Domain", "-", "E&xit"}));
    EXPECT_EQ(ActionTexts(view->actions()), QStringList({"&Status Bar", "&Application Look"}));
    EXPECT_EQ(ActionTexts(looks->actions()),
              QStringList({"Windows &2000", "Office &XP", "&Windows XP", "Office 200&3", "Visual Studio 200&5",
                           "Visual Studio 200&8", "Office 200&7"}));
    EXPECT_EQ(ActionTexts(office->actions()),
              QStringList({"&Blue Style", "B&lack Style", "&Silver Style", "&Aqua Style"}));
    EXPECT_EQ(ActionTexts(help->actions()), QStringList({"Help", "&About Kestrana"}));
    const std::pair<int, const char*> ids[] = {{ID_ADD_DOMAIN, "Add Domain"},
                                               {ID_REMOVE_DOMAIN, "Remove Domain"},
                                               {ID_APP_EXIT, "E&xit"},
                                               {ID_VIEW_STATUS_BAR, "&Status Bar"},
                                               {ID_HELP, "Help"},
                                               {ID_APP_ABOUT, "&About Kestrana"}};
    // Looks up each command by its number and compares it with the text expected in the menus, so
    // an id tied to the wrong action is found.
    for (const auto& [id, text] : ids) {
        ASSERT_NE(frame->Command(id), nullptr) << id;
        EXPECT_EQ(frame->Command(id)->text(), text) << id;
    }

    CGenricToolBar* bar = frame->ToolBar();
    EXPECT_EQ(bar->windowTitle(), "Standard");
    EXPECT_FALSE(bar->isMovable());
    EXPECT_FALSE(bar->isFloatable());
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(ActionTexts(bar->actions()), QStringList({"Add Domain", "-", "Remove Domain", "Help"}));
    for (QAction* action : bar->actions()) {
        // A separator carries neither tooltip nor icon and would fail both checks.
        if (action->isSeparator()) continue;
        EXPECT_EQ(action->toolTip(), action->text());
        EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
    }

    MPCStatusBar* status = frame->StatusBar();
    ASSERT_EQ(status->GetCount(), 1);
    EXPECT_EQ(status->GetPaneInfo(0).nID, 1u);
    // nStyle is a set of flags, so one bit is tested and others may be set beside it.
    EXPECT_TRUE(status->GetPaneInfo(0).nStyle & kPaneStretch);
    auto* link = FindChildOrFail<QLabel>(status, "linkHomepage");
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->text().contains("Visit Software Homepage"));
    EXPECT_EQ(link->toolTip(), "Visit Software Homepage");
    emit link->linkActivated("https://kestrana.example.org/ostrik-kestrana/");
    ASSERT_EQ(t.shell.opened.size(), 1);
    EXPECT_EQ(t.shell.opened.at(0).host(), "kestrana.example.org");
}

TEST_F(MainFrameTest, CannotBeMadeSmallerThan800By650)
{
    auto frame = MakeFrame();
    frame->show();
    // Asks for less than the minimum in both directions. The size is then read after the events
    // are processed, so a late resize counts too.
    frame->resize(500, 400);
    QCoreApplication::processEvents();
    EXPECT_GE(frame->width(), 800);
    EXPECT_GE(frame->height(), 650);
}

TEST_F(MainFrameTest, LookIsAppliedStoredAndSurvivesARestart)
{
    {
        // The inner block destroys the first frame before the second is built. What the second one
        // knows of the look can then only come from the stored value.
        auto first = MakeFrame();
        EXPECT_EQ(first->AppLook(), kDefaultLookId);
        EXPECT_TRUE(first->LookCommand(210)->isChecked());
        // Runs the look as the menu would. The checks after it cover what has to change together:
        // the frame's own id, the tick that moves from 210 to 216, and the palette of the whole
        // application.
        first->LookCommand(216)->trigger();
        EXPECT_EQ(first->AppLook(), 216);
        EXPECT_TRUE(first->LookCommand(216)->isChecked());
        EXPECT_FALSE(first->LookCommand(210)->isChecked());
        EXPECT_EQ(QApplication::palette().color(QPalette::Window),
                  FindApplicationLook(216)->palette.color(QPalette::Window));
    }
    QString stored;
    ASSERT_EQ(ReadRegistryString(RegistryRoot::CurrentUser, ApplicationLookKey(), "ApplicationLook", &stored), 1);
    // The id is stored as decimal text, not as a number.
    EXPECT_EQ(stored, "216");
    auto second = MakeFrame();
    EXPECT_EQ(second->AppLook(), 216);
    EXPECT_TRUE(second->LookCommand(216)->isChecked());
    EXPECT_EQ(second->windowTitle(), "Kestrana");
}

TEST_F(MainFrameTest, StoredLookOutsideTheRangeFallsBackToTheDefault)
{
    // Written before any frame exists, since the look is read while the frame is being made. The
    // read itself succeeds, so the fallback must come from a check of the value.
    ASSERT_EQ(WriteRegistryString(RegistryRoot::CurrentUser, ApplicationLookKey(), "ApplicationLook", "400"), 1);
    EXPECT_EQ(MakeFrame()->AppLook(), kDefaultLookId);
}

TEST(ApplicationLooks, EveryLookHasItsOwnColours)
{
    // Equal colours fall together in a set, so it is as large as the list of looks only if no two
    // share a window colour.
    QSet<QRgb> windows;
    for (const ApplicationLook& look : ApplicationLooks()) windows.insert(look.palette.color(QPalette::Window).rgb());
    EXPECT_EQ(windows.size(), ApplicationLooks().size());
    // 211 to 214 keep the current Office 2007 colours.
    EXPECT_EQ(FindApplicationLook(212, 217)->id, 217);
    // An id without a look gives a null pointer, so a caller with an unchecked number has to test
    // the result before using it.
    EXPECT_EQ(FindApplicationLook(204), nullptr);
    EXPECT_EQ(FindApplicationLook(220), nullptr);
}

TEST_F(MainFrameTest, FirstStartEndsMaximisedAndWritesTheMarkerOnce)
{
    {
        // The marker is written by ShowAtStart or earlier, and this frame is gone before it is
        // read, so the value checked is the stored one.
        auto first = MakeFrame();
        first->ShowAtStart();
        EXPECT_TRUE(first->windowState() & Qt::WindowMaximized);
    }
    QString marker;
    ASSERT_EQ(ReadRegistryString(RegistryRoot::CurrentUser, CMainFrame::FirstRunKey(), "CheckWindow", &marker), 1);
    EXPECT_EQ(marker, "1234");
    // Any readable value, whatever it holds, means a later start.
    ASSERT_EQ(WriteRegistryString(RegistryRoot::CurrentUser, CMainFrame::FirstRunKey(), "CheckWindow", "x"), 1);
    auto later = MakeFrame();
    later->ShowAtStart();
    EXPECT_FALSE(later->windowState() & Qt::WindowMaximized);
    // The "x" must survive the later start. If the marker were written at every start, it would
    // read "1234" again.
    ASSERT_EQ(ReadRegistryString(RegistryRoot::CurrentUser, CMainFrame::FirstRunKey(), "CheckWindow", &marker), 1);
    EXPECT_EQ(marker, "x");
}

// One frame is closed twice, first with No and then with Yes. The refused attempt must leave it
// visible with no worker stopped, so the single entry in the list of stops comes from the second.
TEST_F(MainFrameTest, CloseAsksAndOnlyYesStopsTheWorkersAndCloses)
{
    auto frame = MakeFrame();
    FakeView view(data.Path());
    FakeTabs tabs;
    frame->LinkMainView(&view, &tabs);
    frame->show();
    t.sink.Answer(QMessageBox::No);
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(view.stopped.isEmpty());
    t.sink.Answer(QMessageBox::Yes);
    EXPECT_TRUE(frame->close());
    ASSERT_EQ(t.sink.Shown().size(), 2);
    EXPECT_EQ(t.sink.Shown().at(0).kind, MessageKind::Question);
    EXPECT_EQ(t.sink.Shown().at(0).text, "Are you sure you want to close the application ?");
    ASSERT_EQ(view.stopped.size(), 1);
    // On closing, the view is told to stop with an empty name, where removing a domain passes that
    // domain's name.
    EXPECT_EQ(view.stopped.at(0).first, QString());
}

TEST_F(MainFrameTest, LoneAltLeavesTheMenuBarAlone)
{
    auto frame = MakeFrame();
    frame->OnApplicationLook(205);  // its base style would take the Alt key
    frame->show();
    QApplication::setActiveWindow(frame.get());
    // The key goes once to the frame and once to the menu bar itself, since either could be the
    // one to open the menu.
    QTest::keyClick(frame.get(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyClick(frame->MenuBar(), Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(frame->MenuBar()->activeAction(), nullptr);
    EXPECT_FALSE(frame->MenuBar()->hasFocus());
}

TEST_F(MainFrameTest, BarsGiveTheKeyboardBackToTheFrame)
{
    auto frame = MakeFrame();
    frame->show();
    QApplication::setActiveWindow(frame.get());
    QCoreApplication::processEvents();
    // The button is needed and not just its action, because triggering the action would involve no
    // mouse press and leave the focus where it was.
    auto* helpButton = qobject_cast<QToolButton*>(frame->ToolBar()->widgetForAction(frame->Command(ID_HELP)));
    ASSERT_TRUE(helpButton);
    QTest::mouseClick(helpButton, Qt::LeftButton);
    EXPECT_EQ(t.help.topics, QList<int>({kHelpContents}));
    EXPECT_EQ(QApplication::focusWidget(), frame.get());

    // The second way back: the menu bar holds the keyboard and gives it up when Escape is
    // released.
    frame->MenuBar()->setFocus();
    QTest::keyRelease(frame->MenuBar(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), frame.get());

    // The same command from the menu or by its shortcut leaves the focus on
    // the control that had it (the dialog it opens gives it back there); only
    // a press on its button gives the keyboard to the frame.
    FakeView view(data.Path());
    // A null tab control is accepted. Adding a domain needs only the view.
    frame->LinkMainView(&view, nullptr);
    auto* field = new QLineEdit(frame->centralWidget());
    field->show();
    auto* addButton = frame->ToolBar()->widgetForAction(frame->Command(ID_ADD_DOMAIN));
    ASSERT_NE(addButton, nullptr);
    field->setFocus();
    // Follows the route of a menu or shortcut, so the field keeps the focus. The mouse click
    // further down runs the same command and must take the focus away.
    frame->Command(ID_ADD_DOMAIN)->trigger();
    EXPECT_EQ(view.addDomainCalls, 1);
    EXPECT_EQ(QApplication::focusWidget(), field);
    QTest::mouseClick(addButton, Qt::LeftButton);
    EXPECT_EQ(view.addDomainCalls, 2);
    EXPECT_EQ(QApplication::focusWidget(), frame.get());
}

TEST_F(MainFrameTest, HelpAboutAndAddDomainGoThroughTheirSeams)
{
    auto frame = MakeFrame();
    frame->Command(ID_HELP)->trigger();
    EXPECT_EQ(t.help.topics, QList<int>({kHelpContents}));
    // The About dialog is run through the test runner, so its result is prepared before the
    // command opens it.
    t.runner.Answer(QDialog::Accepted);
    frame->Command(ID_APP_ABOUT)->trigger();
    EXPECT_EQ(t.runner.Ran(), QStringList({"aboutDialog"}));
    frame->Command(ID_ADD_DOMAIN)->trigger();  // no view yet: nothing happens
    FakeView view(data.Path());
    frame->LinkMainView(&view, nullptr);
    frame->Command(ID_ADD_DOMAIN)->trigger();
    // One call only: the trigger made before the view was linked must not be saved up and carried
    // out later.
    EXPECT_EQ(view.addDomainCalls, 1);
    EXPECT_TRUE(t.sink.Shown().isEmpty());
}

TEST_F(MainFrameTest, LinkMainViewKeepsTheFirstRegistration)
{
    EXPECT_EQ(ActiveDomainOf(t.Services()).Name(), QString());  // no frame
    auto frame = MakeFrame();
    EXPECT_EQ(frame->ActiveDomain(), QString());  // no tabs yet
    FakeView first(data.Path()), second(data.Path());
    FakeTabs tabs, other;
    // Tab labels are padded with blanks, so the frame has to trim them: "SALES     " is the domain
    // "SALES".
    tabs.labels = {"SALES     "};
    tabs.active = 0;
    frame->LinkMainView(&first, &tabs);
    // The second pair must be ignored altogether. Its tabs have no labels, so taking them over
    // would also empty the active domain.
    frame->LinkMainView(&second, &other);
    EXPECT_EQ(frame->m_pMainView, &first);
    EXPECT_EQ(frame->m_pDomainTabCtrl, &tabs);
    EXPECT_EQ(frame->ActiveDomain(), "SALES");
    EXPECT_EQ(CMainFrame::FromApplication(), frame.get());
    EXPECT_EQ(ActiveDomainOf(t.Services()).Name(), "SALES");
    // Changed without telling the frame, so an empty name here shows that the answer is not kept
    // from the call before.
    tabs.active = -1;
    EXPECT_EQ(ActiveDomainOf(t.Services()).Name(), QString());
}

// The active domain is read from the tab control at every call: a change of
// tab, label or folder shows at once, nothing of an earlier tab stays.
TEST_F(MainFrameTest, TheActiveDomainAndItsFolderFollowTheTabAtEveryCall)
{
    const QString info = data.Path() + "/info/";
    // The folder is "Sales" while the tab's label is "SALES", so the test can tell a folder that
    // was looked up from one that was merely built from the label.
    ASSERT_TRUE(QDir().mkpath(info + "Sales"));
    ActiveDomain active;
    FakeTabs tabs;
    active.ReadTabsOf(&tabs);
    EXPECT_EQ(active.Name(), QString());
    EXPECT_EQ(active.ExistingDomainFolderOf(data.Path(), active.Name()), QString());  // never info/ itself

    tabs.labels = {"SALES     ", "OTHER     "};
    // The second tab has no folder recorded, the case in which only the domain's name is left to
    // go by.
    tabs.folders = {"Sales", ""};
    tabs.active = 0;
    EXPECT_EQ(active.Name(), "SALES");
    EXPECT_EQ(active.Folder(), "Sales");
    struct Case {
        const char* domain;
        QString folder;
    };
    // "sales" finds the existing "Sales" ignoring case, and the padded " SALES     " does so after
    // trimming. "OTHER" has no folder on disk, so its path is made from the name as given.
    for (const Case& c :
         {Case{"sales", info + "Sales"}, Case{" SALES     ", info + "Sales"}, Case{"OTHER", info + "OTHER"}}) {
        EXPECT_EQ(active.DomainFolderOf(data.Path(), c.domain), c.folder) << c.domain;
    }
    EXPECT_EQ(active.TabFolderOf(data.Path(), "OTHER"), QString());  // not the active tab's domain

    tabs.folders[0] = "../Sales";  // a folder that would leave info/ is not taken
    EXPECT_EQ(active.TabFolderOf(data.Path(), "SALES"), QString());

    tabs.active = 1;
    EXPECT_EQ(active.Name(), "OTHER");
    EXPECT_EQ(active.Folder(), QString());
    // The index stays at 1 and only the label changes, so the name has to be read from the label
    // again and not remembered per tab.
    tabs.labels[1] = "RENAMED     ";
    EXPECT_EQ(active.Name(), "RENAMED");
}

// Starts with two domains on disk and SALES as the active tab. HR is there to show that a removal
// touches nothing but the active domain.
class RemoveDomainTest : public MainFrameTest {
protected:
    void SetUp() override
    {
        // The base class sets the data root, which must happen before the files are written and
        // the frame is made.
        MainFrameTest::SetUp();
        // The folder is in lower case and the label in capitals, so each removal also depends on
        // the folder being found ignoring case.
        ASSERT_TRUE(ok::test::WriteFileBytes(data.FilePath("info/sales/AdsSetting/AdsSettingFile"), "x"));
        ASSERT_TRUE(ok::test::WriteFileBytes(data.FilePath("info/HR/AdsSetting/AdsSettingFile"), "x"));
        frame = MakeFrame();
        tabs.labels = {"HR     ", "SALES     "};
        tabs.active = 1;
        frame->LinkMainView(&view, &tabs);
    }
    bool Exists(const QString& relative) const { return QFileInfo::exists(data.FilePath(relative)); }

    std::unique_ptr<CMainFrame> frame;
    FakeTabs tabs;
    FakeView view{data.Path()};
};

TEST_F(RemoveDomainTest, EnabledExactlyWhileTheDashboardIsNotCounting)
{
    QAction* remove = frame->Command(ID_REMOVE_DOMAIN);
    EXPECT_TRUE(remove->isEnabled());
    frame->m_bDashboardBusy = true;
    // Called by hand so that the new state shows at once. The way back, further down, is left to
    // the timer.
    frame->UpdateCommandStates();
    EXPECT_FALSE(remove->isEnabled());
    // Calls the handler directly, past the disabled command. It must refuse by itself, without
    // even asking the question.
    frame->OnRemoveDomain();
    EXPECT_TRUE(t.sink.Shown().isEmpty());
    frame->m_bDashboardBusy = false;
    QTest::qWait(400);  // the idle update follows on its own
    EXPECT_TRUE(remove->isEnabled());
}

// The order matters and each step leaves its own trace: the flag in the view's record shows the
// folder still there when the workers stopped, and the empty list of removed tabs shows that the
// view is not asked until events are processed.
TEST_F(RemoveDomainTest, YesStopsTheWorkersDeletesTheTreeThenAsksTheViewToRemoveTheTab)
{
    t.sink.Answer(QMessageBox::Yes);
    frame->Command(ID_REMOVE_DOMAIN)->trigger();
    ASSERT_EQ(t.sink.Shown().size(), 1);
    EXPECT_EQ(t.sink.Shown().at(0).kind, MessageKind::Question);
    EXPECT_EQ(t.sink.Shown().at(0).text, "Do you want to remove domain: \nSALES");
    ASSERT_EQ(view.stopped.size(), 1);
    // The true half is the folder's existence at the moment of the call. It would be false if the
    // tree had been deleted first.
    EXPECT_EQ(view.stopped.at(0), std::make_pair(QString("SALES"), true));
    EXPECT_FALSE(Exists("info/sales"));
    EXPECT_TRUE(Exists("info/HR/AdsSetting/AdsSettingFile"));
    EXPECT_TRUE(view.removedTabs.isEmpty());  // posted, not called
    QCoreApplication::processEvents();
    EXPECT_EQ(view.removedTabs, QList<int>({1}));
}

TEST_F(RemoveDomainTest, NoKeepsEverything)
{
    t.sink.Answer(QMessageBox::No);
    frame->OnRemoveDomain();
    // A removal posted by mistake would only arrive now, so without this the check on the tabs
    // would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Exists("info/sales/AdsSetting/AdsSettingFile"));
    EXPECT_TRUE(view.removedTabs.isEmpty());
    EXPECT_TRUE(view.stopped.isEmpty());
}

TEST_F(RemoveDomainTest, NothingWithoutAnActiveTab)
{
    tabs.active = -1;
    frame->OnRemoveDomain();
    EXPECT_TRUE(t.sink.Shown().isEmpty());
}

TEST_F(RemoveDomainTest, AFailedDeleteIsReportedAndTheTabStays)
{
    tabs.labels[1] = "GONE     ";  // no such folder: nothing to delete
    t.sink.Answer(QMessageBox::Yes);
    frame->OnRemoveDomain();
    QCoreApplication::processEvents();
    // The question comes first and the error second, so the user is still asked before the folder
    // is found to be missing.
    ASSERT_EQ(t.sink.Shown().size(), 2);
    EXPECT_EQ(t.sink.Shown().at(1).kind, MessageKind::Error);
    EXPECT_TRUE(t.sink.Shown().at(1).text.contains("could not be deleted"));
    EXPECT_TRUE(view.removedTabs.isEmpty());
}

// A label is used as a folder name, so one that works as a path must be refused before anything is
// deleted. Taken below info/, ".." is the data folder, while "../info" and "sales/.." both lead
// back to info/ itself, and deleting any of them would take every domain along.
TEST_F(RemoveDomainTest, ALabelThatIsNoFolderNameDeletesNothing)
{
    for (const QString label : {"..", "../info", "sales/.."}) {
        // Each label must produce its own question and error, so the messages of the one before
        // are dropped.
        t.sink.Clear();
        tabs.labels[1] = label + "     ";
        t.sink.Answer(QMessageBox::Yes);
        frame->OnRemoveDomain();
        QCoreApplication::processEvents();
        ASSERT_EQ(t.sink.Shown().size(), 2) << label.toStdString();
        EXPECT_EQ(t.sink.Shown().at(1).kind, MessageKind::Error);
        // Both domains are checked, since a delete that went too far up would remove the other one
        // as well.
        EXPECT_TRUE(Exists("info/sales/AdsSetting/AdsSettingFile"));
        EXPECT_TRUE(Exists("info/HR/AdsSetting/AdsSettingFile"));
        EXPECT_TRUE(view.removedTabs.isEmpty());
    }
}

}  // namespace
}  // namespace ok::console
