// The main view in the main frame: domain tabs from the data root, their
// colours and the busy veto, the first-run page, adding and removing domains.
#include <gtest/gtest.h>

#include "DomainTestKit.h"
#include "OstrikKestrana/controls/CGenLinkButtons.h"
#include "OstrikKestrana/domains/CDomainADSSettings.h"
#include "OstrikKestrana/domains/CDomainRightPage.h"
#include "OstrikKestrana/domains/CDomainView.h"
#include "OstrikKestrana/domains/CInitialADSSettingDlg.h"
#include "OstrikKestrana/domains/COstrikKestranaView.h"
#include "OstrikKestrana/domains/COstrikTabCtrl.h"
#include "OstrikKestrana/core/ActiveDomain.h"
#include "OstrikKestrana/shell/CMainFrame.h"
#include "common/domaintree/DomainSettingsTree.h"
#include "common/settingsfiles/AdsSettingFile.h"
#include "support/gui/FindChild.h"

#include <QSignalSpy>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace ok::console {
namespace {

using test::FindChildOrFail;

// Drives the main view over the scripted directory, so each test decides how a connection ends.
// Open() has to come before Tabs(), FirstRun() and the helpers built on them, because view is null
// until then. Domains meant to have a tab from the start are put on disk before Open().
class MainView : public ::testing::Test {
protected:
    void Open() { view = bed.OpenConsole(frame); }
    COstrikTabCtrl* Tabs() const { return view->TabCtrl(); }
    CInitialADSSettingDlg* FirstRun() const { return view->FirstRunPage(); }
    QLineEdit* Edit(const char* name) const { return FindChildOrFail<QLineEdit>(FirstRun(), name); }
    // Replaces the text of the three fields but starts nothing, so a test can go on with a click,
    // Enter or Esc.
    void Type(const QString& domain, const QString& user, const QString& password) const
    {
        Edit("editDomain")->setText(domain);
        Edit("editUserName")->setText(user);
        Edit("editPassword")->setText(password);
    }
    QStringList Labels() const
    {
        QStringList labels;
        for (int i = 0; i < Tabs()->GetTabsNum(); ++i) labels << Tabs()->GetTabLabel(i);
        return labels;
    }
    QString InfoPath(const QString& name) const { return QDir(bed.DataRoot()).filePath("info/" + name); }

    test::DomainTestBed bed;
    std::unique_ptr<CMainFrame> frame;
    COstrikKestranaView* view = nullptr;
};

TEST_F(MainView, TabsStandInReverseSortedOrderFirstActiveAndWhite)
{
    ASSERT_TRUE(bed.AddDomain("alpha"));
    ASSERT_TRUE(bed.AddDomain("Beta"));
    ASSERT_TRUE(bed.AddDomain("gamma"));
    Open();
    // The order ignores case: sorted, the folders are alpha, Beta, gamma, and the tabs show them
    // reversed. By character code "Beta" would sort before "alpha", and the reversed list would
    // end with BETA instead of ALPHA.
    EXPECT_EQ(Labels(), QStringList({"GAMMA     ", "BETA     ", "ALPHA     "}));
    EXPECT_FALSE(FirstRun()->isVisible());
    EXPECT_TRUE(Tabs()->isVisible());
    EXPECT_EQ(Tabs()->GetActiveTab(), 0);
    EXPECT_EQ(Tabs()->GetTabBkColor(0), QColor(Qt::white));
    EXPECT_EQ(Tabs()->GetTabBkColor(1), QColor(255, 220, 120));
    EXPECT_EQ(Tabs()->GetTabBkColor(2), QColor(255, 220, 120));
    // The view registered itself and its tabs with the frame.
    EXPECT_EQ(frame->m_pDomainTabCtrl, Tabs());
    EXPECT_EQ(frame->ActiveDomain(), "GAMMA");
    EXPECT_EQ(ActiveDomainOf(bed.Services()).Name(), "GAMMA");
}

TEST_F(MainView, EveryChangeOfTheActiveTabIsToldThroughTheActiveDomain)
{
    ASSERT_TRUE(bed.AddDomain("alpha"));
    ASSERT_TRUE(bed.AddDomain("beta"));
    Open();
    ActiveDomain& active = ActiveDomainOf(bed.Services());
    // Connected after Open(), so the activation during opening is not counted and the counts below
    // start from 0.
    QSignalSpy changed(&active, &ActiveDomain::changed);
    EXPECT_EQ(active.Name(), "BETA");

    Tabs()->SetActiveTab(1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(active.Name(), "ALPHA");
    EXPECT_EQ(active.Folder(), "alpha");

    view->OnRemoveDomainTab(1);  // the active tab goes: the other one is active
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(active.Name(), "BETA");
    // Index 0 is BETA, the only tab left. Its removal has to signal as well, or listeners would go
    // on with a domain that is gone; the name is then empty.
    view->OnRemoveDomainTab(0);  // the last one goes
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(active.Name(), QString());
}

TEST_F(MainView, ClickingATabActivatesItUnlessTheDashboardCounts)
{
    ASSERT_TRUE(bed.AddDomain("alpha"));
    ASSERT_TRUE(bed.AddDomain("beta"));
    Open();
    QCoreApplication::processEvents();
    // The events processed above let the first tab's own account test run, so this is the starting
    // count that the checks below compare with.
    const auto checks = bed.directory.WindowChecks().size();
    const QRect second = Tabs()->TabBar()->tabRect(1);

    // The dashboard reaches the flag through the frame's tab control.
    auto* busy = dynamic_cast<DomainTabsBusySeam*>(frame->m_pDomainTabCtrl);
    ASSERT_NE(busy, nullptr);
    busy->SetBusy(true);
    QTest::mouseClick(Tabs()->TabBar(), Qt::LeftButton, {}, second.center());
    // An account test queued by the refused click would run here, so the unchanged count below
    // shows that there was none.
    QCoreApplication::processEvents();
    EXPECT_EQ(Tabs()->GetActiveTab(), 0);
    EXPECT_EQ(Tabs()->GetTabBkColor(0), QColor(Qt::white));
    EXPECT_EQ(bed.directory.WindowChecks().size(), checks);  // nothing was told

    busy->SetBusy(false);
    QTest::mouseClick(Tabs()->TabBar(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(Tabs()->GetActiveTab(), 1);
    EXPECT_EQ(Tabs()->GetTabBkColor(1), QColor(Qt::white));
    EXPECT_EQ(Tabs()->GetTabBkColor(0), QColor(255, 220, 120));
    // The activated view tests its account after the change was handled.
    EXPECT_EQ(bed.directory.WindowChecks().size(), checks);
    // The test is queued and not run inside the click: the count is unchanged before this call and
    // one higher after it.
    QCoreApplication::processEvents();
    ASSERT_EQ(bed.directory.WindowChecks().size(), checks + 1);
    EXPECT_EQ(bed.directory.WindowChecks().last().domain, "ALPHA");
}

TEST_F(MainView, FailingAccountOnActivationShowsTheDomainPage)
{
    ASSERT_TRUE(bed.AddDomain("alpha", "A\\x", "pw"));
    bed.directory.goodPassword = "other";
    Open();
    QCoreApplication::processEvents();
    EXPECT_EQ(bed.services.sink.Texts(), QStringList({"\"ALPHA\" Invalid credential !"}));
    EXPECT_EQ(view->DomainViewAt(0)->RightPage()->CurrentPage(), 9);
}

TEST_F(MainView, FirstRunChecksTheFieldsAndMovesTheFocus)
{
    Open();
    ASSERT_TRUE(FirstRun()->isVisible());
    auto* configure = FindChildOrFail<QPushButton>(FirstRun(), "buttonConfigure");
    struct Case {
        const char *domain, *user, *password, *message, *focus;
    };
    const Case cases[] = {
        {"", "SALES\\a", "pw", "Please enter domain name.", "buttonConfigure"},
        {"sales", " ", "pw", "Please enter user name.", "buttonConfigure"},
        {"sales", "admin", "pw", "Please enter user name in given format.", "editUserName"},
        {"sales", "SALES\\a", "", "Please enter password.", "buttonConfigure"},
    };
    for (const Case& c : cases) {
        bed.services.sink.Clear();
        Type(c.domain, c.user, c.password);
        // click() does not move the focus. Starting in the domain field shows that the page itself
        // put the focus on the button or the user name.
        Edit("editDomain")->setFocus();
        configure->click();
        ASSERT_EQ(bed.services.sink.Shown().size(), 1) << c.message;
        EXPECT_TRUE(bed.services.sink.Texts()[0].startsWith(c.message));
        EXPECT_EQ(bed.services.sink.Shown()[0].kind, MessageKind::Error);
        EXPECT_EQ(frame->focusWidget()->objectName(), c.focus) << c.message;
    }
    EXPECT_TRUE(bed.directory.connects.isEmpty());

    // The connection's error text decides the focus, and is emptied.
    struct Failure {
        const char* error;
        BindFailureKind cause;
        const char* message;
        const char* focus;
    };
    const Failure failures[] = {
        {" Invalid credential !", BindFailureKind::RefusedCredentials, "\"sales\" Invalid credential !",
         "editUserName"},
        {" Domain either does not exist or could not be contacted !", BindFailureKind::Unreachable,
         "\"sales\" Domain either does not exist or could not be contacted !\nServer \"sales\" does not answer.",
         "editDomain"},
    };
    // The domain is typed with a blank on either side: the message and the connection use "sales",
    // while the field keeps what was typed.
    for (const auto& [error, cause, message, focus] : failures) {
        bed.services.sink.Clear();
        bed.directory.connectError = error;
        bed.directory.connectCause = cause;
        Type(" sales ", "SALES\\a", "pw");
        configure->setFocus();
        configure->click();
        EXPECT_EQ(bed.services.sink.Texts(), QStringList{message});
        EXPECT_EQ(frame->focusWidget()->objectName(), focus);
        EXPECT_TRUE(FirstRun()->m_strLastError.isEmpty());
        EXPECT_EQ(Edit("editDomain")->text(), " sales ");  // the typed values stay
    }
    EXPECT_EQ(bed.directory.connects.last().domain, "sales");
}

TEST_F(MainView, EnterConfiguresEscDoesNothingAndTheHelpLinkOpensTopic100)
{
    Open();
    bed.directory.connectError = " Invalid credential !";
    Type("sales", "SALES\\a", "pw");
    // The scripted refusal creates no domain, so the page is still there to receive Esc after
    // Enter has connected once.
    QTest::keyClick(Edit("editPassword"), Qt::Key_Return);
    EXPECT_EQ(bed.directory.connects.size(), 1);
    QTest::keyClick(Edit("editPassword"), Qt::Key_Escape);
    EXPECT_TRUE(FirstRun()->isVisible());

    CGenLinkButtons* link = FirstRun()->HelpLink();
    // The link ends 20 pixels from the right edge and is at least 190 wide. On a page 1000 wide, x
    // is at most 790; QRect::right() is the last pixel inside, 979, hence the + 1 to reach 980.
    EXPECT_LE(link->x(), FirstRun()->width() - 210);
    EXPECT_EQ(link->geometry().right() + 1, FirstRun()->width() - 20);
    EXPECT_GE(link->width(), link->sizeHint().width());
    link->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(bed.services.help.topics, QList<int>({100}));
}

TEST_F(MainView, ConfigureCreatesTheTreeAndTheFirstTab)
{
    // The name the directory reports, not the typed one, becomes the tab, the folder and the
    // stored domain.
    bed.directory.foundNetbios = "sales";
    Open();
    Type(" sales.example.com ", " SALES\\admin ", " pw ");
    FindChildOrFail<QPushButton>(FirstRun(), "buttonConfigure")->click();
    EXPECT_TRUE(bed.services.sink.Shown().isEmpty()) << bed.services.sink.Texts().join('\n').toStdString();
    EXPECT_EQ(Labels(), QStringList({"SALES     "}));
    EXPECT_FALSE(FirstRun()->isVisible());
    EXPECT_TRUE(Tabs()->isVisible());
    const auto stored = ReadAdsSettingFile(bed.AdsSettingFile("sales"));
    ASSERT_TRUE(stored.has_value());
    // Domain and user are trimmed, but the blanks around the password are kept, as they may be
    // part of it. The domain is stored in upper case although the folder is "sales", and the
    // server is the one found, not the typed "sales.example.com".
    EXPECT_EQ(*stored, (DomainConnectionSettings{"SALES", "SALES\\admin", " pw ", "dc1.sales.example.com"}));
    EXPECT_TRUE(QDir(InfoPath("sales")).exists());
    // The page lives on, hidden, after the domain is added, so it must not keep the password.
    EXPECT_TRUE(FirstRun()->m_strPassword.isEmpty());
}

TEST_F(MainView, AnExistingDomainIsRefusedAndNothingChanges)
{
    ASSERT_TRUE(bed.AddDomain("SALES"));
    ASSERT_TRUE(QDir(InfoPath("SALES")).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(InfoPath("SALES")));  // a folder without settings: no tab, but taken
    // Differs from the folder SALES in case only, so the refusal shows that taken names are
    // compared without regard to case.
    bed.directory.foundNetbios = "sales";
    Open();
    Type("sales", "SALES\\admin", "pw");
    FindChildOrFail<QPushButton>(FirstRun(), "buttonConfigure")->click();
    EXPECT_EQ(bed.services.sink.Texts(), QStringList({"sales\nDomain already exists in software."}));
    EXPECT_EQ(Tabs()->GetTabsNum(), 0);
    EXPECT_TRUE(FirstRun()->isVisible());
    EXPECT_FALSE(Tabs()->isVisible());
    EXPECT_FALSE(QFileInfo::exists(bed.AdsSettingFile("sales")));
}

TEST_F(MainView, ATreeThatCannotBeCreatedIsAnErrorAndAddsNothing)
{
    // A plain file in the place of the info folder makes creating the tree fail whatever rights
    // the user has, and leaves no domain to read on opening.
    ASSERT_TRUE(test::WriteFileBytes(QDir(bed.DataRoot()).filePath("info"), "not a folder"));
    Open();
    Type("sales", "SALES\\admin", "pw");
    FindChildOrFail<QPushButton>(FirstRun(), "buttonConfigure")->click();
    ASSERT_EQ(bed.services.sink.Shown().size(), 1);
    EXPECT_EQ(bed.services.sink.Shown()[0].kind, MessageKind::Error);
    EXPECT_TRUE(bed.services.sink.Texts()[0].startsWith("Cannot create the folder"));
    EXPECT_EQ(Tabs()->GetTabsNum(), 0);
    EXPECT_TRUE(FirstRun()->isVisible());
}

TEST_F(MainView, AddDomainRunsTheDialogAndActivatesTheNewTab)
{
    Open();
    // No tab yet: "Add Domain" does nothing.
    frame->OnAddDomain();
    EXPECT_TRUE(bed.services.runner.Ran().isEmpty());

    ASSERT_TRUE(bed.AddDomain("alpha"));
    // The tree was written to disk behind the open view, so a new frame is opened to pick it up.
    // From here until Open() sets it again, view points to a destroyed object.
    frame.reset();
    Open();
    bed.directory.foundNetbios = "Beta";
    // Plays the user in both runs of the dialog below. The typed input is the same each time; the
    // name found is set through foundNetbios, "Beta" first and "BETA" later.
    auto fill = [](QDialog& dialog) {
        auto& add = static_cast<CDomainADSSettings&>(dialog);
        EXPECT_EQ(add.m_nMode, 2);
        FindChildOrFail<QLineEdit>(&add, "editDomain")->setText("beta.example.com");
        FindChildOrFail<QLineEdit>(&add, "editUserName")->setText("admin@beta.example.com");
        FindChildOrFail<QLineEdit>(&add, "editPassword")->setText("pw");
        add.OnConnectDomain();
        return add.result();
    };
    bed.services.runner.Answer(fill);
    frame->OnAddDomain();
    // A new tab goes to the end. Opened afresh, the same two domains would stand as BETA, ALPHA,
    // because the reversed order is that of opening.
    EXPECT_EQ(Labels(), QStringList({"ALPHA     ", "BETA     "}));
    EXPECT_EQ(Tabs()->GetActiveTab(), 1);
    EXPECT_EQ(Tabs()->GetTabBkColor(1), QColor(Qt::white));
    EXPECT_EQ(Tabs()->GetTabBkColor(0), QColor(255, 220, 120));
    EXPECT_EQ(ReadAdsSettingFile(bed.AdsSettingFile("Beta"))->domain, "BETA");
    EXPECT_TRUE(QDir(InfoPath("Beta")).exists());

    // The same domain again, in another case: refused, the tabs stay as they were.
    bed.directory.foundNetbios = "BETA";
    bed.services.runner.Answer(fill);
    frame->OnAddDomain();
    EXPECT_EQ(bed.services.sink.Texts().last(), "BETA\nDomain already exists in software.");
    EXPECT_EQ(Labels(), QStringList({"ALPHA     ", "BETA     "}));
    EXPECT_EQ(Tabs()->GetActiveTab(), 1);

    // Cancelled: nothing.
    bed.services.runner.Answer(QDialog::Rejected);
    frame->OnAddDomain();
    EXPECT_EQ(Tabs()->GetTabsNum(), 2);
}

TEST_F(MainView, RemovingTheLastDomainBringsTheFirstRunPageBackEmpty)
{
    ASSERT_TRUE(bed.AddDomain("alpha"));
    ASSERT_TRUE(bed.AddDomain("beta"));
    Open();
    // The page is hidden now but keeps its fields, so this text would come back with it if nothing
    // cleared them.
    Type("left", "over", "text");
    // Remove Domain on the active tab (BETA), answered Yes.
    bed.services.sink.Answer(QMessageBox::Yes);
    frame->OnRemoveDomain();
    QCoreApplication::processEvents();
    EXPECT_EQ(Labels(), QStringList({"ALPHA     "}));
    EXPECT_FALSE(QDir(InfoPath("beta")).exists());
    EXPECT_EQ(Tabs()->GetTabBkColor(0), QColor(Qt::white));

    bed.services.sink.Answer(QMessageBox::Yes);
    frame->OnRemoveDomain();
    QCoreApplication::processEvents();
    EXPECT_EQ(Tabs()->GetTabsNum(), 0);
    EXPECT_FALSE(QDir(InfoPath("alpha")).exists());
    EXPECT_TRUE(FirstRun()->isVisible());
    EXPECT_FALSE(Tabs()->isVisible());
    for (const char* name : {"editDomain", "editUserName", "editPassword"}) EXPECT_TRUE(Edit(name)->text().isEmpty());
    EXPECT_EQ(FirstRun()->HelpLink()->geometry().right() + 1, FirstRun()->width() - 20);
}

// Two folders that differ only in case (possible after a restore): each tab
// stands for its own folder, for the account test, every settings read and
// Remove Domain.
TEST_F(MainView, FoldersDifferingOnlyInCaseEachTabReadsAndRemovesOnlyItsOwn)
{
    ASSERT_TRUE(bed.AddDomain("sales", "SALES\\lower", "pw-lower", "dc-lower"));
    // The console refuses a name that differs only in case, so the second tree is made in a data
    // root of its own and moved in. The rename needs a file system that tells "sales" from
    // "SALES".
    test::TempDir other;
    ASSERT_EQ(CreateDomainSettingsTree(other.Path(), {"SALES", "SALES\\upper", "pw-upper", "dc-upper"}).result,
              CreateDomainResult::Created);
    ASSERT_TRUE(QDir().rename(other.FilePath("info/SALES"), InfoPath("SALES")));
    Open();
    ASSERT_EQ(Labels(), QStringList({"SALES     ", "SALES     "}));

    // Tab 0 is active after opening, so tab 1 is taken first; otherwise the first SetActiveTab
    // would be no change and no account test could be expected from it. The loop ends on tab 0,
    // which is the one removed below.
    for (int index : {1, 0}) {
        bed.directory.ClearChecks();
        Tabs()->SetActiveTab(index);
        QCoreApplication::processEvents();  // the activated tab tests its account
        // The test does not assume which of the two comes first, so the expected user is worked
        // out from the tab's folder.
        const QString folder = Tabs()->GetTabFolder(index);
        const QString user = folder == "sales" ? "SALES\\lower" : "SALES\\upper";
        EXPECT_EQ(frame->ActiveDomainFolder(), folder);
        ASSERT_EQ(bed.directory.WindowChecks().size(), 1) << folder.toStdString();
        EXPECT_EQ(bed.directory.WindowChecks()[0].user, user);
        // Both domains go by the name SALES, so the lookup by name has to follow the active tab;
        // otherwise both tabs would resolve to the same folder.
        EXPECT_EQ(ActiveDomainOf(bed.Services()).DomainFolderOf(bed.DataRoot(), ActiveDomainOf(bed.Services()).Name()),
                  InfoPath(folder));
        auto* connection = qobject_cast<CDomainADSSettings*>(view->DomainViewAt(index)->RightPage()->Page(9));
        ASSERT_NE(connection, nullptr);
        ASSERT_TRUE(connection->LoadDomainSettings());
        EXPECT_EQ(connection->m_strUserName, user);
    }
    // The set has two entries only if the tabs stand for different folders, which the equal labels
    // cannot show.
    EXPECT_EQ(QSet<QString>({Tabs()->GetTabFolder(0), Tabs()->GetTabFolder(1)}), QSet<QString>({"sales", "SALES"}));

    // Remove Domain on the active tab deletes its folder and no other.
    const QString removed = Tabs()->GetTabFolder(Tabs()->GetActiveTab());
    const QString kept = removed == "sales" ? "SALES" : "sales";
    bed.services.sink.Answer(QMessageBox::Yes);
    frame->OnRemoveDomain();
    QCoreApplication::processEvents();
    EXPECT_FALSE(QDir(InfoPath(removed)).exists());
    // Looks for the settings file and not just the folder, so a folder that was emptied but left
    // in place would be noticed too.
    EXPECT_TRUE(QFileInfo::exists(bed.AdsSettingFile(kept)));
    ASSERT_EQ(Tabs()->GetTabsNum(), 1);
    EXPECT_EQ(Tabs()->GetTabFolder(0), kept);
}

}  // namespace
}  // namespace ok::console
