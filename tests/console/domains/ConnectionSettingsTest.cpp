// The connection settings page (read-only, page 9) and its two dialogs: the
// edit dialog that rewrites the connection file and the add dialog that
// finds the domain.
#include <gtest/gtest.h>

#include "DomainTestKit.h"
#include "OstrikKestrana/domains/CDomainADSSettings.h"
#include "common/settingsfiles/PasswordScrambler.h"
#include "common/settingsfiles/AdsSettingFile.h"
#include "support/gui/AccessibleWalk.h"
#include "support/gui/FindChild.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace ok::console {
namespace {

using test::FindChildOrFail;

// Exercises one settings class in its three modes: the read-only page, the edit dialog that
// rewrites the stored connection and the add dialog that searches for a domain. Controls looks up
// the child widgets by object name, so a test can type and press as a user would. The fixture
// stores one domain with a known account and server. The fake directory then accepts or refuses
// what is typed, and the tests read the outcome from the dialog's result, the message sink and the
// bytes of the settings file. Dialogs opened by the code itself are answered by a scripted runner.
struct Controls {
    explicit Controls(const QWidget& w)
        : domain(FindChildOrFail<QLineEdit>(&w, "editDomain")),
          user(FindChildOrFail<QLineEdit>(&w, "editUserName")),
          password(FindChildOrFail<QLineEdit>(&w, "editPassword")),
          save(FindChildOrFail<QPushButton>(&w, "buttonSave")),
          connect(FindChildOrFail<QPushButton>(&w, "buttonConnect")),
          cancel(FindChildOrFail<QPushButton>(&w, "buttonCancel")),
          hint(FindChildOrFail<QLabel>(&w, "labelHint")),
          domainLabel(FindChildOrFail<QLabel>(&w, "labelDomain"))
    {}
    // Sets the texts exactly as given, blanks included, so any trimming seen later was done by the
    // dialog.
    void Type(const QString& d, const QString& u, const QString& p) const
    {
        domain->setText(d);
        user->setText(u);
        password->setText(p);
    }
    // Either state alone stops typing, so both are looked at.
    bool Editable(QLineEdit* edit) const { return edit->isEnabled() && !edit->isReadOnly(); }
    QLineEdit* domain;
    QLineEdit* user;
    QLineEdit* password;
    QPushButton* save;
    QPushButton* connect;
    QPushButton* cancel;
    QLabel* hint;
    QLabel* domainLabel;
};

class ConnectionSettings : public ::testing::Test {
protected:
    // The stored server differs from the domain name on purpose of the checks that tell which of
    // the two was used for a bind.
    void SetUp() override { ASSERT_TRUE(bed.AddDomain("sales", "SALES\\admin", "Old pass", "dc1.sales.example.com")); }
    // The caller owns the page although it also has a Qt parent. It must be destroyed before the
    // container, which holds because the container is a member of the fixture and the page is
    // local to the test.
    std::unique_ptr<CDomainADSSettings> Page()
    {
        // As a page: a child of its container.
        auto page = std::make_unique<CDomainADSSettings>(bed.Services(), &container);
        // Names the domain whose file LoadDomainSettings reads, padded with blanks, so this has to
        // run before a test loads anything.
        bed.services.ScriptActiveDomain([] { return QStringLiteral("SALES     "); });
        container.resize(800, 500);
        page->resize(800, 500);
        // Showing the container shows the page too; without it isVisible would be false for each
        // child, whatever the mode.
        container.show();
        return page;
    }
    test::DomainTestBed bed;
    QWidget container;
};

// Goes through page, edit and add in turn. Page mode reads the stored file, so it alone can check
// the field contents.
TEST_F(ConnectionSettings, EachModeOffersItsOwnControls)
{
    auto page = Page();
    ASSERT_TRUE(page->LoadDomainSettings());
    page->EnterPageMode();
    Controls p(*page);
    EXPECT_EQ(page->m_nMode, 4);
    // The active domain was padded with five blanks; the field shows it without them.
    EXPECT_EQ(p.domain->text(), "SALES");
    EXPECT_EQ(p.user->text(), "SALES\\admin");
    EXPECT_EQ(p.password->text(), "Old pass");
    EXPECT_EQ(p.password->echoMode(), QLineEdit::Password);
    for (QLineEdit* edit : {p.domain, p.user, p.password}) EXPECT_FALSE(edit->isEnabled());
    // One button serves two modes: on the page it reads "Configure" and opens the edit dialog, in
    // that dialog it reads "Apply" and saves.
    EXPECT_TRUE(p.save->isVisible());
    EXPECT_EQ(p.save->text(), "Configure");
    EXPECT_FALSE(p.connect->isVisible());
    EXPECT_FALSE(p.cancel->isVisible());
    EXPECT_FALSE(p.hint->isVisible());
    EXPECT_FALSE(page->isWindow());

    // Without a parent the object is a window of its own, unlike the page above.
    CDomainADSSettings edit(bed.Services(), nullptr, CDomainADSSettings::kModeEdit);
    edit.show();
    Controls e(edit);
    // Editing changes the account only; the domain is fixed, as it decides which file is
    // rewritten.
    EXPECT_FALSE(e.domain->isEnabled());
    EXPECT_TRUE(e.Editable(e.user) && e.Editable(e.password));
    EXPECT_EQ(e.save->text(), "Apply");
    EXPECT_TRUE(e.cancel->isVisible());
    EXPECT_FALSE(e.connect->isVisible());
    EXPECT_EQ(edit.windowTitle(), "Active Directory Domain Settings");

    CDomainADSSettings add(bed.Services(), nullptr, CDomainADSSettings::kModeAdd);
    add.show();
    Controls a(add);
    EXPECT_TRUE(a.Editable(a.domain) && a.Editable(a.user) && a.Editable(a.password));
    EXPECT_EQ(a.domainLabel->text(), "Domain/Server Name :");
    EXPECT_TRUE(a.connect->isVisible());
    EXPECT_FALSE(a.save->isVisible());
    EXPECT_TRUE(a.hint->isVisible());
    EXPECT_TRUE(a.cancel->isVisible());
}

TEST_F(ConnectionSettings, PageModeIsRestoredHoweverThePageWasLeft)
{
    auto page = Page();
    Controls p(*page);
    // Puts controls and mode into a state that page mode never has, so the checks below show that
    // EnterPageMode sets them afresh and does not rely on what it finds.
    p.user->setEnabled(true);
    p.connect->show();
    page->m_nMode = 3;
    page->LoadDomainSettings();
    page->EnterPageMode();
    EXPECT_FALSE(p.user->isEnabled());
    EXPECT_FALSE(p.connect->isVisible());
    EXPECT_EQ(page->m_nMode, 4);
}

TEST_F(ConnectionSettings, MissingSettingsFileIsReportedAndTheFieldsStay)
{
    auto page = Page();
    // Fills the fields once, so there is something to keep when the next loads fail.
    ASSERT_TRUE(page->LoadDomainSettings());
    // A name without a folder and no name at all take the same way out: false, one message, fields
    // untouched.
    for (const QString& active : {QStringLiteral("OTHER"), QString()}) {
        bed.services.ScriptActiveDomain([active] { return active; });
        EXPECT_FALSE(page->LoadDomainSettings());
        EXPECT_EQ(Controls(*page).user->text(), "SALES\\admin");
    }
    // The sink is not cleared between the rounds, hence the same message twice.
    EXPECT_EQ(bed.services.sink.Texts(), QStringList(2, "Settings file was not found. Please reinstall the software."));
}

TEST_F(ConnectionSettings, FieldChecksComeFirstAndKeepTheDialogOpen)
{
    CDomainADSSettings add(bed.Services(), nullptr, CDomainADSSettings::kModeAdd);
    Controls a(add);
    // "admin" has neither a domain in front nor an @ part, so the format check stops it.
    a.Type("sales", "admin", "pw");
    add.OnConnectDomain();
    // value(0) gives an empty string when nothing was shown, so a missing message fails the check
    // and does not read past the end of the list.
    EXPECT_TRUE(bed.services.sink.Texts().value(0).startsWith("Please enter user name in given format."));
    // The checks run before the search: a bad field must not cost a call to the directory.
    EXPECT_TRUE(bed.directory.connects.isEmpty());
    EXPECT_EQ(add.result(), 0);
}

TEST_F(ConnectionSettings, EditRewritesTheFileByteForByteKeepingTheServer)
{
    const QString path = bed.AdsSettingFile("sales");
    CDomainADSSettings edit(bed.Services(), nullptr, CDomainADSSettings::kModeEdit);
    edit.SetFields("sales", "SALES\\admin", "Old pass");
    Controls e(edit);
    // The blanks around the user name go, those around the password stay, because they may belong
    // to it.
    e.user->setText("  admin@sales.example.com ");
    e.password->setText(" New pass ");
    edit.OnSaveSettings();
    EXPECT_EQ(edit.result(), QDialog::Accepted);
    EXPECT_TRUE(bed.services.sink.Shown().isEmpty());
    // Tested against the stored server, not the domain name.
    ASSERT_EQ(bed.directory.WindowChecks().size(), 1);
    EXPECT_EQ(bed.directory.WindowChecks()[0].server, "dc1.sales.example.com");
    EXPECT_EQ(bed.directory.WindowChecks()[0].password, " New pass ");
    // Four lines in order: domain in capitals, trimmed user, scrambled password, and the server
    // carried over from the old file, with no line break after it.
    const QByteArray expected = test::Utf16LeBytes("SALES\nadmin@sales.example.com\n" + ScramblePassword(" New pass ") +
                                                   "\ndc1.sales.example.com");
    EXPECT_EQ(test::ReadFileBytes(path), expected);
    // The members hold the values as saved, not as typed, for whoever opened the dialog.
    EXPECT_EQ(edit.m_strDomain, "SALES");
    EXPECT_EQ(edit.m_strUserName, "admin@sales.example.com");
}

TEST_F(ConnectionSettings, EditWithAFailingAccountOrAnUnwritableFileStaysOpenAndWritesNothing)
{
    const QString path = bed.AdsSettingFile("sales");
    const QByteArray before = test::ReadFileBytes(path);
    // Any good password other than "wrong" makes the account test fail before the file is written.
    bed.directory.goodPassword = "right";
    CDomainADSSettings edit(bed.Services(), nullptr, CDomainADSSettings::kModeEdit);
    edit.SetFields("sales", "SALES\\admin", "wrong");
    edit.OnSaveSettings();
    EXPECT_EQ(edit.result(), 0);
    EXPECT_EQ(bed.services.sink.Texts(), QStringList({"\"sales\" Invalid credential !"}));
    EXPECT_EQ(test::ReadFileBytes(path), before);

    // A password the file cannot hold is an error message, never a silent loss.
    bed.services.sink.Clear();
    // With no good password set the fake accepts the account, so the failure that follows comes
    // from writing the file.
    bed.directory.goodPassword.clear();
    // The two bytes are one letter outside ASCII.
    edit.SetFields("sales", "SALES\\admin", QString::fromUtf8("p\xC3\xA4ss"));
    edit.OnSaveSettings();
    EXPECT_EQ(edit.result(), 0);
    ASSERT_EQ(bed.services.sink.Shown().size(), 1);
    EXPECT_TRUE(bed.services.sink.Texts()[0].startsWith("The connection settings could not be saved"));
    EXPECT_EQ(test::ReadFileBytes(path), before);
}

TEST_F(ConnectionSettings, PageConfigureRunsTheEditDialogAndShowsWhatItSaved)
{
    auto page = Page();
    page->LoadDomainSettings();
    page->EnterPageMode();
    // The answer stands in for the user in the modal dialog. It runs when the page opens it,
    // presses Apply and returns the dialog's result as a real run would.
    bed.services.runner.Answer([](QDialog& dialog) {
        Controls d(dialog);
        EXPECT_EQ(d.user->text(), "SALES\\admin");
        d.password->setText("Fresh pass");
        static_cast<CDomainADSSettings&>(dialog).OnSaveSettings();
        return dialog.result();
    });
    // The same method acts by mode: here on the page it opens the dialog, inside the dialog it
    // tests and saves.
    page->OnSaveSettings();
    EXPECT_EQ(bed.services.runner.Ran().size(), 1);
    // The page shows the new password without being loaded again by the test.
    EXPECT_EQ(Controls(*page).password->text(), "Fresh pass");
    EXPECT_EQ(ReadAdsSettingFile(bed.AdsSettingFile("sales"))->password, "Fresh pass");

    // Cancelled: page and file unchanged.
    bed.services.runner.Answer(QDialog::Rejected);
    page->OnSaveSettings();
    EXPECT_EQ(Controls(*page).password->text(), "Fresh pass");
    EXPECT_EQ(ReadAdsSettingFile(bed.AdsSettingFile("sales"))->password, "Fresh pass");
}

TEST_F(ConnectionSettings, ARefusedAccountIsCorrectedInTheEditDialog)
{
    bed.services.runner.Answer([](QDialog& dialog) {
        Controls d(dialog);
        // The dialog starts from the arguments of the call, so the name keeps the spelling it was
        // passed in and is not put in capitals.
        EXPECT_EQ(d.domain->text(), "sales");
        EXPECT_EQ(d.password->text(), "Old pass");
        d.password->setText("Corrected");
        static_cast<CDomainADSSettings&>(dialog).OnSaveSettings();
        return dialog.result();
    });
    // True means that corrected settings were saved; a cancelled dialog gives false, as checked
    // below.
    EXPECT_TRUE(EditConnectionSettings(bed.Services(), nullptr, "sales", "SALES\\admin", "Old pass"));
    EXPECT_EQ(ReadAdsSettingFile(bed.AdsSettingFile("sales"))->password, "Corrected");
    bed.services.runner.Answer(QDialog::Rejected);
    EXPECT_FALSE(EditConnectionSettings(bed.Services(), nullptr, "sales", "SALES\\admin", "x"));
}

TEST_F(ConnectionSettings, AddReturnsExactlyTheValuesItTested)
{
    CDomainADSSettings add(bed.Services(), nullptr, CDomainADSSettings::kModeAdd);
    Controls a(add);
    a.Type(" sales.example.com ", " SALES\\admin ", " pw ");
    add.OnConnectDomain();
    EXPECT_EQ(add.result(), QDialog::Accepted);
    ASSERT_EQ(bed.directory.connects.size(), 1);
    EXPECT_EQ(bed.directory.connects[0].domain, "sales.example.com");
    // Compared with what the fake received, not with a literal: the caller must get the very user
    // name that was tested.
    EXPECT_EQ(add.m_strUserName, bed.directory.connects[0].user);
    EXPECT_EQ(add.m_strPassword, " pw ");
    // NetBIOS name and server are not typed anywhere; they come from the search result.
    EXPECT_EQ(add.m_strNetBIOSName, "SALES");
    EXPECT_EQ(add.m_strServer, "dc1.sales.example.com");
}

TEST_F(ConnectionSettings, AddFailureKeepsTheDialogAndPointsAtTheUserOnBadCredentials)
{
    CDomainADSSettings add(bed.Services(), nullptr, CDomainADSSettings::kModeAdd);
    add.show();
    Controls a(add);
    a.Type("sales", "SALES\\admin", "pw");
    // Focus starts in the password field, so finding it in the user field afterwards shows that
    // the failure moved it.
    a.password->setFocus();
    bed.directory.connectError = " Invalid credential !";
    bed.directory.connectCause = BindFailureKind::RefusedCredentials;
    add.OnConnectDomain();
    EXPECT_EQ(add.result(), 0);
    EXPECT_EQ(bed.services.sink.Texts(), QStringList({"\"sales\" Invalid credential !"}));
    EXPECT_EQ(add.focusWidget(), a.user);

    // No NetBIOS name found: the server still comes back.
    bed.directory.connectError.clear();
    bed.directory.foundNetbios.clear();
    // The same dialog tries again after its failure, which also shows that a refused attempt
    // leaves it usable.
    add.OnConnectDomain();
    EXPECT_EQ(add.result(), QDialog::Accepted);
    EXPECT_TRUE(add.m_strNetBIOSName.isEmpty());
    EXPECT_EQ(add.m_strServer, "dc1.sales.example.com");
}

TEST_F(ConnectionSettings, EscLeavesTheDialogsOpenAndEnterInAFieldPressesOnlyTheAddDialogsDefault)
{
    // The edit dialog has no default button to press: Enter in a field does
    // nothing, not even the field checks; Enter on the focused "Apply"
    // presses it, which tests the account; Esc does nothing, Cancel ends it.
    const QString path = bed.AdsSettingFile("sales");
    const QByteArray before = test::ReadFileBytes(path);
    CDomainADSSettings edit(bed.Services(), nullptr, CDomainADSSettings::kModeEdit);
    edit.SetFields("sales", "SALES\\admin", "New pass");
    // Focus and key handling depend on the window being active, so a failure here makes the rest
    // of the test meaningless.
    ASSERT_TRUE(test::ActivateWindow(&edit));
    Controls e(edit);
    for (QLineEdit* field : {e.user, e.password}) {
        field->setFocus(Qt::TabFocusReason);
        // Main Return key and keypad Enter are separate key codes in Qt, so both are tried in each
        // field.
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    }
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_TRUE(edit.isVisible());
    EXPECT_TRUE(bed.services.sink.Shown().isEmpty()) << bed.services.sink.Texts().join('\n').toStdString();
    // Not a single account test: neither key reached the save code.
    EXPECT_TRUE(bed.directory.WindowChecks().isEmpty());
    EXPECT_EQ(test::ReadFileBytes(path), before);

    // "New pass" is now wrong, so the first press of Apply is refused and the dialog stays; once
    // the good password is cleared, the second press is accepted.
    bed.directory.goodPassword = "right";
    e.save->setFocus(Qt::TabFocusReason);
    QTest::keyClick(e.save, Qt::Key_Return);
    EXPECT_EQ(bed.directory.WindowChecks().size(), 1);
    EXPECT_EQ(bed.services.sink.Texts(), QStringList({"\"sales\" Invalid credential !"}));
    EXPECT_TRUE(edit.isVisible());
    bed.directory.goodPassword.clear();
    e.save->setFocus(Qt::TabFocusReason);
    QTest::keyClick(e.save, Qt::Key_Return);
    // The fake keeps counting, so 2 means one test for each press.
    EXPECT_EQ(bed.directory.WindowChecks().size(), 2);
    EXPECT_EQ(edit.result(), QDialog::Accepted);
    EXPECT_NE(test::ReadFileBytes(path), before);

    CDomainADSSettings cancelled(bed.Services(), nullptr, CDomainADSSettings::kModeEdit);
    cancelled.show();
    QTest::keyClick(&cancelled, Qt::Key_Escape);
    EXPECT_TRUE(cancelled.isVisible());
    // Cancel is clicked to close the dialog, as Esc has just been shown not to.
    FindChildOrFail<QPushButton>(&cancelled, "buttonCancel")->click();
    EXPECT_FALSE(cancelled.isVisible());
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);

    // The add dialog keeps "Configure" as its default: Enter in a field finds the domain.
    CDomainADSSettings add(bed.Services(), nullptr, CDomainADSSettings::kModeAdd);
    add.show();
    Controls a(add);
    EXPECT_TRUE(a.connect->isDefault());
    a.Type("sales", "SALES\\admin", "pw");
    QTest::keyClick(a.password, Qt::Key_Return);
    EXPECT_EQ(add.result(), QDialog::Accepted);
    EXPECT_EQ(bed.directory.connects.size(), 1);
}

TEST_F(ConnectionSettings, ScrollsSidewaysBelow700Pixels)
{
    auto page = Page();
    auto* scroll = FindChildOrFail<QScrollArea>(page.get(), "connectionScroll");
    ASSERT_NE(scroll, nullptr);
    page->resize(650, 400);
    // The scroll bars are only settled once the pending layout events have been handled.
    QCoreApplication::processEvents();
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    // 760 is above the limit of 700 and 650 below it, so the bar has to go again.
    page->resize(760, 400);
    QCoreApplication::processEvents();
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
}

}  // namespace
}  // namespace ok::console
