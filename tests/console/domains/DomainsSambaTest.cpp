// Adding, using and removing a domain against the real domain controller of
// the fixtures: the first-run page, the add-domain dialog, the account test
// of tab activation and navigation, Remove Domain.
#include <gtest/gtest.h>

#include "DomainTestKit.h"
#include "OstrikKestrana/domains/CDomainADSSettings.h"
#include "OstrikKestrana/domains/CDomainLeftPage.h"
#include "OstrikKestrana/domains/CDomainRightPage.h"
#include "OstrikKestrana/domains/CDomainView.h"
#include "OstrikKestrana/domains/CInitialADSSettingDlg.h"
#include "OstrikKestrana/domains/COstrikKestranaView.h"
#include "OstrikKestrana/domains/COstrikTabCtrl.h"
#include "OstrikKestrana/domains/CGenricTaskPane.h"
#include "OstrikKestrana/domains/NavigationTable.h"
#include "OstrikKestrana/shell/CMainFrame.h"
#include "common/settingsfiles/AdsSettingFile.h"
#include "smoke/SmokeSupport.h"
#include "support/DirectoryTrouble.h"
#include "support/Fixtures.h"
#include "support/TcpProxy.h"
#include "support/gui/AccessibleWalk.h"
#include "support/gui/FindChild.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>

namespace ok::console {
namespace {

using test::FindChildOrFail;

// Runs the console against the fixtures' live controller, with a fresh data root and frame for
// each test.
class DomainsSamba : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const test::SambaFixture& dc = test::SambaFixture::Get();
        // The LDAP library takes the trusted CA file from this variable, so it is set before the
        // first connection. With the controller down nothing is set, and SetUp fails each test.
        if (dc.IsUp()) setenv("LDAPTLS_CACERT", dc.caFile.toLocal8Bit().constData(), 1);
    }
    void SetUp() override
    {
        ASSERT_TRUE(dc.IsUp());
        // Replaces the scripted directory that the bed's constructor put in. This has to happen
        // before Open(), which builds the frame and the view from the services.
        bed.Services().directory = nullptr;  // the real directory
    }
    void Open() { view = bed.OpenConsole(frame); }
    // Fills the first-run page and presses its button as a user would. click() runs the handler
    // before it returns, so the outcome can be checked at once, and setText replaces the old text,
    // so this can be called again after a refusal.
    void Configure(const QString& domain, const QString& user, const QString& password)
    {
        CInitialADSSettingDlg* page = view->FirstRunPage();
        FindChildOrFail<QLineEdit>(page, "editDomain")->setText(domain);
        FindChildOrFail<QLineEdit>(page, "editUserName")->setText(user);
        FindChildOrFail<QLineEdit>(page, "editPassword")->setText(password);
        FindChildOrFail<QPushButton>(page, "buttonConfigure")->click();
    }
    QString Folder(const QString& name) const { return QDir(bed.DataRoot()).filePath("info/" + name); }

    const test::SambaFixture& dc = test::SambaFixture::Get();
    test::DomainTestBed bed;
    std::unique_ptr<CMainFrame> frame;
    COstrikKestranaView* view = nullptr;
};

// A certificate the machine does not trust, or one made out for another host,
// is named under the message's own text and on standard error.
TEST_F(DomainsSamba, ARefusedCertificateIsNamedBesideTheMessagesOwnText)
{
    Open();
    {
        // The other CA is in force only inside this block. The second attempt has to run with the
        // right CA again, or it would fail on trust before the host name is at issue.
        test::ScopedLdapTrust otherCa(test::OtherCaFile());
        Configure(dc.host, dc.adminUpn, dc.adminPassword);
    }
    // The proxy passes on the controller's own certificate from an address which that certificate
    // does not name, so only the name check can fail.
    test::TcpProxy otherName(dc.host, 389, {.listenHost = test::UnnamedLoopbackAddress()});
    ASSERT_NE(otherName.Port(), 0);
    Configure(otherName.Address(), dc.adminUpn, dc.adminPassword);

    const QStringList texts = bed.services.sink.Texts();
    ASSERT_EQ(texts.size(), 2) << texts.join('\n').toStdString();
    const std::pair<QString, const char*> expected[] = {{dc.host, "is not trusted"},
                                                        {otherName.Address(), "made out for another host name"}};
    for (int i = 0; i < 2; ++i) {
        const QStringList lines = texts[i].split('\n');
        ASSERT_EQ(lines.size(), 2) << texts[i].toStdString();
        EXPECT_EQ(lines[0], "\"" + expected[i].first + "\" Domain either does not exist or could not be contacted !");
        EXPECT_TRUE(lines[1].contains(expected[i].second)) << lines[1].toStdString();
        ASSERT_GT(bed.services.journal.size(), i);
        EXPECT_TRUE(bed.services.journal[i].contains(expected[i].second)) << bed.services.journal[i].toStdString();
    }
    EXPECT_EQ(view->TabCtrl()->GetTabsNum(), 0);
    // Both failures count as a domain that could not be contacted, so the focus goes to the domain
    // field and not to the user name.
    EXPECT_EQ(frame->focusWidget()->objectName(), "editDomain");
}

TEST_F(DomainsSamba, FirstRunPageAddsTheDomainAndRemoveDomainTakesItAway)
{
    Open();
    // A wrong password, a name DNS does not know and a server that does not
    // answer are refused with their texts; the last two say what to do.
    Configure(dc.host, dc.adminUpn, dc.adminPassword + "x");
    // The top-level name "invalid" is reserved for names that do not exist, so the lookup finds no
    // records.
    Configure("unknown.invalid", dc.adminUpn, dc.adminPassword);
    const QString closedPort = dc.host + ":1";
    Configure(closedPort, dc.adminUpn, dc.adminPassword);
    // Starts with the closing quote and ends with a line break, so it fits between a name and the
    // line of advice that follows it.
    const QString notContacted = "\" Domain either does not exist or could not be contacted !\n";
    EXPECT_EQ(bed.services.sink.Texts(),
              QStringList({"\"" + dc.host + "\" Invalid credential !",
                           "\"unknown.invalid" + notContacted +
                               "No DNS records were found for \"unknown.invalid\": type a domain controller's name "
                               "or address instead.",
                           "\"" + closedPort + notContacted + "Server \"" + closedPort + "\" does not answer."}));
    EXPECT_EQ(frame->focusWidget()->objectName(), "editDomain");
    EXPECT_EQ(view->TabCtrl()->GetTabsNum(), 0);
    EXPECT_FALSE(QDir(Folder(dc.netbios)).exists());

    bed.services.sink.Clear();
    Configure(dc.host, dc.adminUpn, dc.adminPassword);
    EXPECT_TRUE(bed.services.sink.Shown().isEmpty()) << bed.services.sink.Texts().join('\n').toStdString();
    ASSERT_EQ(view->TabCtrl()->GetTabsNum(), 1);
    EXPECT_EQ(view->TabCtrl()->GetTabLabel(0), dc.netbios.toUpper() + "     ");
    const auto stored = ReadAdsSettingFile(bed.AdsSettingFile(dc.netbios));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->domain, dc.netbios.toUpper());
    EXPECT_EQ(stored->user, dc.adminUpn);
    EXPECT_EQ(stored->password, dc.adminPassword);
    EXPECT_FALSE(stored->server.isEmpty());

    // The new tab's activation tested the stored account: no message, and a
    // navigation command through the real directory shows its page.
    QCoreApplication::processEvents();
    EXPECT_TRUE(bed.services.sink.Shown().isEmpty());
    CDomainView* domainView = view->DomainViewAt(0);
    domainView->LeftPage()->OnCommand(ID_NAV_EMAIL);
    EXPECT_TRUE(bed.services.sink.Shown().isEmpty());
    EXPECT_EQ(domainView->RightPage()->CurrentPage(), 7);

    // The answer has to be waiting before the command runs, because the question is asked inside
    // OnRemoveDomain().
    bed.services.sink.Answer(QMessageBox::Yes);
    frame->OnRemoveDomain();
    QCoreApplication::processEvents();
    EXPECT_FALSE(QDir(Folder(dc.netbios)).exists());
    EXPECT_EQ(view->TabCtrl()->GetTabsNum(), 0);
    EXPECT_TRUE(view->FirstRunPage()->isVisible());
}

TEST_F(DomainsSamba, AddDomainDialogFindsTheDomainAndAWrongStoredPasswordLeadsToTheDomainPage)
{
    // A first domain whose stored password no longer works.
    ASSERT_TRUE(bed.AddDomain("STALE", dc.adminUpn, dc.adminPassword + "old", dc.host));
    Open();
    // The account test runs from the event loop after a tab is activated, so its message is looked
    // for only after this call.
    QCoreApplication::processEvents();
    // No domain called STALE has to exist: the tree stores dc.host as its server, so the real
    // controller refuses the password and the message is about the credential.
    EXPECT_EQ(bed.services.sink.Texts(), QStringList({"\"STALE\" Invalid credential !"}));
    EXPECT_EQ(view->DomainViewAt(0)->RightPage()->CurrentPage(), 9);
    // The navigation list marks and focuses the entry of the page shown.
    CGenricTaskPane* pane = view->DomainViewAt(0)->LeftPage()->TaskPane();
    EXPECT_EQ(pane->EntryText(pane->CurrentEntry()), "Domain Configuration");
    EXPECT_EQ(pane->window()->focusWidget(), pane);

    bed.services.sink.Clear();
    // Makes an answer for the dialog runner. The outer call binds the password; the function it
    // returns gets the dialog, fills it and connects. The password is captured by value because
    // the runner calls that function after fill has returned.
    auto fill = [this](const QString& password) {
        return [this, password](QDialog& dialog) {
            auto& add = static_cast<CDomainADSSettings&>(dialog);
            FindChildOrFail<QLineEdit>(&add, "editDomain")->setText(dc.host);
            FindChildOrFail<QLineEdit>(&add, "editUserName")->setText(dc.netbios + "\\" + dc.adminUser);
            FindChildOrFail<QLineEdit>(&add, "editPassword")->setText(password);
            add.OnConnectDomain();
            // Anything but Accepted is reported as Rejected, so a refused account ends like a
            // cancelled dialog and adds no tab.
            return add.result() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
        };
    };
    bed.services.runner.Answer(fill(dc.adminPassword + "x"));
    frame->OnAddDomain();
    EXPECT_EQ(bed.services.sink.Texts(), QStringList({"\"" + dc.host + "\" Invalid credential !"}));
    EXPECT_EQ(view->TabCtrl()->GetTabsNum(), 1);

    bed.services.sink.Clear();
    bed.services.runner.Answer(fill(dc.adminPassword));
    frame->OnAddDomain();
    ASSERT_EQ(view->TabCtrl()->GetTabsNum(), 2);
    // A domain added while the console is open is appended and made active, so STALE keeps index
    // 0, which the steps below rely on.
    EXPECT_EQ(view->TabCtrl()->GetActiveTab(), 1);
    EXPECT_EQ(view->TabCtrl()->GetTabLabel(1).trimmed(), dc.netbios.toUpper());
    QCoreApplication::processEvents();
    EXPECT_TRUE(bed.services.sink.Shown().isEmpty()) << bed.services.sink.Texts().join('\n').toStdString();
    // The user is stored in the form it was typed, here with the NetBIOS name in front; the
    // first-run test above stores the adminUpn form.
    EXPECT_EQ(ReadAdsSettingFile(bed.AdsSettingFile(dc.netbios))->user, dc.netbios + "\\" + dc.adminUser);

    // Page 9 of the stale domain: the edit dialog tests the new password
    // against the stored server and rewrites the file.
    view->TabCtrl()->SetActiveTab(0);
    QCoreApplication::processEvents();
    // Going back to the stale tab tests its old password again. That message is dropped, so that
    // only messages from the edit dialog count below.
    bed.services.sink.Clear();
    auto* page = qobject_cast<CDomainADSSettings*>(view->DomainViewAt(0)->RightPage()->Page(9));
    ASSERT_NE(page, nullptr);
    view->DomainViewAt(0)->RightPage()->ShowPage(9);
    // By keys: Enter in the password field presses nothing; Enter on the
    // focused "Apply" tests the account and saves.
    const QByteArray before = test::ReadFileBytes(bed.AdsSettingFile("STALE"));
    // The reference to before stays valid because the runner calls this function inside
    // OnSaveSettings() below, while the test body is still running.
    bed.services.runner.Answer([this, &before](QDialog& dialog) {
        EXPECT_TRUE(test::ActivateWindow(&dialog));
        auto* password = FindChildOrFail<QLineEdit>(&dialog, "editPassword");
        password->setText(dc.adminPassword);
        password->setFocus(Qt::TabFocusReason);
        QTest::keyClick(password, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(bed.services.sink.Shown().isEmpty());
        // The new password is already typed at this point, so a save would have changed these
        // bytes.
        EXPECT_EQ(test::ReadFileBytes(bed.AdsSettingFile("STALE")), before);
        auto* apply = FindChildOrFail<QPushButton>(&dialog, "buttonSave");
        apply->setFocus(Qt::TabFocusReason);
        QTest::keyClick(apply, Qt::Key_Return);
        dialog.hide();
        // hide() leaves the result alone, so OnSaveSettings() gets the one that "Apply" set.
        return dialog.result();
    });
    page->OnSaveSettings();
    EXPECT_TRUE(bed.services.sink.Shown().isEmpty()) << bed.services.sink.Texts().join('\n').toStdString();
    const auto stale = ReadAdsSettingFile(bed.AdsSettingFile("STALE"));
    EXPECT_EQ(stale->password, dc.adminPassword);
    EXPECT_EQ(stale->server, dc.host);
}

}  // namespace
}  // namespace ok::console
