// The e-mail account editor, the test-mail dialog and the recipient dialog:
// their checks by tables, the account file they write, and what the callers
// get back. The real SMTP server is in SettingsPeersTest.

#include "OstrikKestrana/settings/CEmailAddressRecipient.h"
#include "OstrikKestrana/settings/CEmailSetting_Add_Modify.h"
#include "OstrikKestrana/settings/CProcess.h"
#include "SettingsTestSupport.h"
#include "common/settingsfiles/SettingsNames.h"
#include "common/settingsfiles/EmailSettingFile.h"
#include "support/gui/FindChild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace ok::console {
namespace {

using ok::test::FindChildOrFail;

// Base account that passes the checks, so a case breaks only what it changes. authentication and
// ssl keep their defaults, and the cases without a user or password count on authentication being
// on.
EmailAccountValues Valid()
{
    EmailAccountValues v;
    v.server = "smtp.example.org";
    v.port = "587";
    v.user = "mailer";
    v.password = "pw";
    v.sender = "alerts@example.org";
    return v;
}

// The first cases blank two neighbouring fields at once, and the message must name the earlier
// one. That pins server before port, port before user and user before password; a check moved out
// of place would report the second field instead.
TEST(EmailAccountChecks, TheFirstFailingCheckWinsInTheFormsOrder)
{
    struct Case {
        const char* what;
        std::function<void(EmailAccountValues&)> change;
        QString message;
        // The control the message belongs to; None goes together with an empty message.
        EmailAccountField field;
    };
    const QList<Case> cases = {
        {"all good", [](EmailAccountValues&) {}, QString(), EmailAccountField::None},
        {"no server, no port",
         [](EmailAccountValues& v) {
             v.server.clear();
             v.port.clear();
         },
         kEnterServerMessage, EmailAccountField::Server},
        {"no port, no user",
         [](EmailAccountValues& v) {
             v.port.clear();
             v.user.clear();
         },
         kEnterPortMessage, EmailAccountField::Port},
        {"no user, no password",
         [](EmailAccountValues& v) {
             v.user.clear();
             v.password.clear();
         },
         kEnterUserMessage, EmailAccountField::User},
        {"no password", [](EmailAccountValues& v) { v.password.clear(); }, kEnterPasswordMessage,
         EmailAccountField::Password},
        {"no login needed",
         [](EmailAccountValues& v) {
             // With authentication off the user and password are not asked for, so both may be
             // empty and the account still passes.
             v.authentication = false;
             v.user.clear();
             v.password.clear();
         },
         QString(), EmailAccountField::None},
        {"no sender", [](EmailAccountValues& v) { v.sender.clear(); }, kEnterSenderMessage, EmailAccountField::Sender},
        {"two senders", [](EmailAccountValues& v) { v.sender = "a@example.org;b@example.org"; },
         kEnterValidEmailMessage, EmailAccountField::Sender},
        {"numeric domain", [](EmailAccountValues& v) { v.sender = "a@10.0.0.1"; }, kEnterValidEmailMessage,
         EmailAccountField::Sender},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh account, so a field cleared by one case is back for the
        // next.
        EmailAccountValues v = Valid();
        c.change(v);
        const FieldCheck check = CheckEmailAccount(v);
        EXPECT_EQ(check.message, c.message) << c.what;
        EXPECT_EQ(check.field, c.field) << c.what;
    }
    // Pins the wording byte for byte: the apostrophe is the typographic one, and a plain ASCII one
    // would fail here.
    EXPECT_EQ(kEnterSenderMessage, QString::fromUtf8("Please enter sender\xE2\x80\x99s email address."));
}

TEST(EmailAccountValues, PrefillFromTheStoredAccount)
{
    // The values stand in the order server, port, authentication, user, password, SSL, sender. The
    // port is left empty to show the fallback to 25.
    EmailSettingFile stored{"mx", "", "maybe", "u", "p", "Yes", "s@example.org"};
    EmailAccountValues v = EmailAccountValues::FromStored(stored);
    EXPECT_EQ(v.port, "25");
    EXPECT_TRUE(v.authentication);  // neither "Yes" nor "No": the default
    EXPECT_TRUE(v.ssl);
    // The two flags fall back in opposite directions. Authentication is on unless the file says
    // "No", so "maybe" gave true above; SSL is off unless the file says "Yes", so "yes" gives
    // false below.
    stored.m_strAuthentication = "No";
    stored.m_strSSL = "yes";  // only the exact word ticks
    stored.m_strPort = "2525";
    v = EmailAccountValues::FromStored(stored);
    EXPECT_EQ(v.port, "2525");
    EXPECT_FALSE(v.authentication);
    EXPECT_FALSE(v.ssl);
    // A fresh editor: authentication on, SSL off.
    EXPECT_TRUE(EmailAccountValues::FromStored({}).authentication);
    EXPECT_FALSE(EmailAccountValues::FromStored({}).ssl);
}

// Works the editor through its named child controls, the way a user would. t.runner stands in for
// the modal loop: a test hands it a script, DoModal runs that script on the dialog, and the
// script's return value becomes the result of DoModal.
class EmailEditor : public ok::test::SettingsTest {
protected:
    // The order of the boxes does not matter: setText also reaches the user and password boxes
    // while an unticked authentication box has them disabled.
    void Fill(QDialog& d, const EmailAccountValues& v)
    {
        FindChildOrFail<QLineEdit>(&d, "editServer")->setText(v.server);
        FindChildOrFail<QLineEdit>(&d, "editPort")->setText(v.port);
        FindChildOrFail<QCheckBox>(&d, "checkAuthentication")->setChecked(v.authentication);
        FindChildOrFail<QLineEdit>(&d, "editUser")->setText(v.user);
        FindChildOrFail<QLineEdit>(&d, "editPassword")->setText(v.password);
        FindChildOrFail<QCheckBox>(&d, "checkSsl")->setChecked(v.ssl);
        FindChildOrFail<QLineEdit>(&d, "editSender")->setText(v.sender);
    }
    void Click(QDialog& d, const char* button) { FindChildOrFail<QPushButton>(&d, button)->click(); }
    // Runs a fresh editor; SCRIPT drives it and its result is the run's.
    int Run(CEmailSetting_Add_Modify& editor, std::function<void(QDialog&)> script)
    {
        t.ScriptActiveDomain(&ActiveDomain);
        // The script is captured by value, so the stored answer does not depend on Run's
        // parameter. It returns d.result(), which is Accepted only if a click really accepted the
        // dialog; a save that was refused therefore comes back as something else.
        t.runner.Answer([script](QDialog& d) {
            script(d);
            return d.result();
        });
        return editor.DoModal();
    }
    QString AccountFile() const { return EmailSettingFilePath(domainFolder); }
};

TEST_F(EmailEditor, SaveTrimsAllButThePasswordAndWritesThroughTheCodec)
{
    CEmailSetting_Add_Modify editor(t.Services());
    EmailAccountValues typed = Valid();
    typed.server = "  smtp.example.org ";
    typed.port = "587 ";
    typed.user = " mailer";
    // Blanks may belong to a password, so these must reach the file, while "587 " is stored as
    // "587".
    typed.password = " pw with blanks ";
    typed.ssl = true;
    typed.sender = " alerts@example.org ";
    const int result = Run(editor, [&](QDialog& d) {
        Fill(d, typed);
        Click(d, "buttonOk");
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(t.sink.Shown().isEmpty());
    EmailAccountValues stored = typed.Trimmed();
    EXPECT_EQ(stored.password, " pw with blanks ");
    // Compares the raw bytes with the codec's own output in UTF-16LE, so a save that wrote the
    // fields in another layout or encoding would show even if it could be read back.
    EXPECT_EQ(ok::test::ReadFileBytes(AccountFile()), ok::test::Utf16LeBytes(EncodeEmailSettingFile(stored.ToFile())));
    EXPECT_EQ(ReadEmailSettingFile(AccountFile())->m_strSSL, "Yes");
    // The members hold the texts as they stood in the controls.
    EXPECT_EQ(editor.m_strSmtpServer, typed.server);
    EXPECT_EQ(editor.m_bSSL, 1);
}

TEST_F(EmailEditor, WithoutLoginTheUserLinesMayBeEmpty)
{
    CEmailSetting_Add_Modify editor(t.Services());
    EmailAccountValues typed = Valid();
    typed.authentication = false;
    typed.user.clear();
    typed.password.clear();
    EXPECT_EQ(Run(editor,
                  [&](QDialog& d) {
                      Fill(d, typed);
                      Click(d, "buttonOk");
                  }),
              QDialog::Accepted);
    // The result can be empty when there is no readable account, hence the ASSERT before it is
    // dereferenced.
    const auto file = ReadEmailSettingFile(AccountFile());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->m_strAuthentication, "No");
    EXPECT_EQ(file->m_strUserName, "");
    EXPECT_EQ(file->m_strPassword, "");
}

TEST_F(EmailEditor, AFileThatCannotBeWrittenKeepsTheDialogOpen)
{
    // A password the stored form cannot carry: the codec refuses, its reason is shown.
    {
        CEmailSetting_Add_Modify editor(t.Services());
        EmailAccountValues typed = Valid();
        // One character lies outside ASCII. Encoding fails before anything is put on disk, which
        // is why no account file may exist afterwards.
        typed.password = QString::fromUtf8("p\xC3\xA4ss");
        EXPECT_NE(Run(editor,
                      [&](QDialog& d) {
                          Fill(d, typed);
                          Click(d, "buttonOk");
                      }),
                  QDialog::Accepted);
        ASSERT_EQ(t.sink.Shown().size(), 1);
        EXPECT_TRUE(t.sink.Shown()[0].text.startsWith(kEmailFileErrorMessage + "\n"));
        // The reason ends up on the screen, so it must not repeat the password that caused it.
        EXPECT_FALSE(t.sink.Shown()[0].text.contains(typed.password));
        EXPECT_EQ(t.sink.Shown()[0].kind, MessageKind::Error);
        EXPECT_FALSE(QFileInfo::exists(AccountFile()));
    }
    // A folder in the file's place.
    t.sink.Clear();
    // A directory at this path cannot be opened as a file for writing. The values are valid this
    // time, so the failure comes from the writing step and not from the encoding.
    ASSERT_TRUE(QDir().mkpath(AccountFile()));
    CEmailSetting_Add_Modify editor(t.Services());
    EXPECT_NE(Run(editor,
                  [&](QDialog& d) {
                      Fill(d, Valid());
                      Click(d, "buttonOk");
                  }),
              QDialog::Accepted);
    // One message, not two: the sink was cleared after the first half. Only its start is compared,
    // as the reason after it depends on the system.
    ASSERT_EQ(t.sink.Texts().size(), 1);
    EXPECT_TRUE(t.sink.Texts()[0].startsWith(kEmailFileErrorMessage));
}

TEST_F(EmailEditor, AFailedCheckStopsSaveAndTestAlike)
{
    CEmailSetting_Add_Modify editor(t.Services());
    EmailAccountValues typed = Valid();
    typed.port = "   ";  // blanks only: empty once trimmed
    Run(editor, [&](QDialog& d) {
        Fill(d, typed);
        // The refused test leaves the editor open, so the second click reaches the same dialog
        // with the same texts. Each click runs the check again, which gives the port message
        // twice.
        Click(d, "buttonSendTestMail");
        Click(d, "buttonOk");
    });
    EXPECT_EQ(t.sink.Texts(), (QStringList{kEnterPortMessage, kEnterPortMessage}));
    EXPECT_EQ(t.runner.Ran(), QStringList{"emailSettingsDialog"});  // no test-mail dialog
    EXPECT_FALSE(QFileInfo::exists(AccountFile()));
}

TEST_F(EmailEditor, DefaultsAuthenticationBoxAndKeys)
{
    CEmailSetting_Add_Modify editor(t.Services());
    int result = Run(editor, [&](QDialog& d) {
        auto* auth = FindChildOrFail<QCheckBox>(&d, "checkAuthentication");
        EXPECT_TRUE(auth->isChecked());
        EXPECT_FALSE(FindChildOrFail<QCheckBox>(&d, "checkSsl")->isChecked());
        EXPECT_TRUE(FindChildOrFail<QLineEdit>(&d, "editUser")->isEnabled());
        // The box starts ticked, so one click switches the login off and must grey out both of its
        // fields.
        auth->click();
        EXPECT_FALSE(FindChildOrFail<QLineEdit>(&d, "editUser")->isEnabled());
        EXPECT_FALSE(FindChildOrFail<QLineEdit>(&d, "editPassword")->isEnabled());
        EXPECT_EQ(FindChildOrFail<QLineEdit>(&d, "editPassword")->echoMode(), QLineEdit::Password);
        // isVisibleTo asks whether the button would show once the dialog does. Plain isVisible
        // would be false for all the controls before d.show() and prove nothing.
        EXPECT_FALSE(FindChildOrFail<QPushButton>(&d, "buttonTestConnection")->isVisibleTo(&d));
        d.show();
        Click(d, "buttonCancel");
    });
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST_F(EmailEditor, TestMailDialogRefusesBadRecipientsAndCancelSendsNothing)
{
    struct Case {
        QString recipient;
        QString message;
    };
    // An empty message stands for a recipient that is accepted. The text is not trimmed before the
    // check: "" asks for an address, while a single blank already counts as a wrong one. Two
    // addresses are refused, since the test mail goes to one recipient.
    const QList<Case> cases = {
        {"", kEnterEmailMessage},
        {" ", kEnterValidEmailMessage},
        {"a@example.org;b@example.org", kEnterValidEmailMessage},
        {"a@example.org", QString()},
    };
    for (const Case& c : cases) {
        t.sink.Clear();
        CProcess ask(t.Services());
        t.runner.Answer([&](QDialog& d) {
            FindChildOrFail<QLineEdit>(&d, "editRecipient")->setText(c.recipient);
            FindChildOrFail<QPushButton>(&d, "buttonOk")->click();
            return d.result();
        });
        const int result = ask.DoModal();
        EXPECT_EQ(t.sink.Texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message})
            << c.recipient.toStdString();
        // Holds in both directions: a case with a message must not be accepted, and one without
        // must be.
        EXPECT_EQ(result == QDialog::Accepted, c.message.isEmpty()) << c.recipient.toStdString();
    }
    // Cancel in the test-mail dialog: nothing is sent, the editor stays.
    t.sink.Clear();
    CEmailSetting_Add_Modify editor(t.Services());
    Run(editor, [&](QDialog& d) {
        Fill(d, Valid());
        // Runs inside the editor's own script, so this answer is the one waiting when the next
        // click opens the test-mail dialog.
        t.runner.Answer(QDialog::Rejected);
        Click(d, "buttonSendTestMail");
        EXPECT_FALSE(editor.IsSending());
    });
    // The table above ran four dialogs, one for each case, and mid(4) skips them. A case added
    // there moves this index.
    EXPECT_EQ(t.runner.Ran().mid(4), (QStringList{"emailSettingsDialog", "testMailDialog"}));
    EXPECT_TRUE(t.sink.Shown().isEmpty());
}

// Esc does nothing in the test-mail dialog, Cancel and the close box end it;
// neither button is the default one.
TEST_F(EmailEditor, TestMailDialogKeepsEscAndHasNoDefaultButton)
{
    for (const bool closeBox : {false, true}) {
        CProcess ask(t.Services());
        // Shown directly instead of through DoModal, so the key press and the closing are handled
        // by the real window and no runner answer is involved.
        ask.show();
        QTest::keyClick(&ask, Qt::Key_Escape);
        EXPECT_TRUE(ask.isVisible());
        for (const char* name : {"buttonOk", "buttonCancel"}) {
            // Enter would press a default button, and with OK as the default that would send the
            // mail by accident.
            EXPECT_FALSE(FindChildOrFail<QPushButton>(&ask, name)->isDefault()) << name;
        }
        if (closeBox) {
            ask.close();
        } else {
            FindChildOrFail<QPushButton>(&ask, "buttonCancel")->click();
        }
        EXPECT_FALSE(ask.isVisible());
        // Both ways out must look the same to the caller, which sends only on Accepted.
        EXPECT_EQ(ask.result(), QDialog::Rejected);
        EXPECT_EQ(ask.windowTitle(), "Send Email");
    }
}

class RecipientDialog : public ok::test::SettingsTest {};

TEST_F(RecipientDialog, ChecksTheListAndHandsBackTheTextsAsTyped)
{
    // message is empty for a list that passes; stored is what m_strRecipients must hold after OK,
    // and stays empty for the refused cases.
    struct Case {
        QString recipients;
        QString subject;
        QString message;
        QString stored;
    };
    const QList<Case> cases = {
        {"", "Report", kEnterEmailMessage, ""},
        {"   ", "Report", kEnterEmailMessage, ""},
        {" a@example.org, b@example.org ", " Weekly ", "", " a@example.org, b@example.org "},
        {"a@example.org;", "", "", "a@example.org;"},
        {"a@example.org;;b@example.org", "x", kEnterValidEmailMessage, ""},
        {"a@example.org b@example.org", "x", kEnterValidEmailMessage, ""},
        {"first.last@mail.example.co.uk,x+y_z@example.org", "x", "", "first.last@mail.example.co.uk,x+y_z@example.org"},
        {"a@example.org", "two\tparts", ok::kSubjectUnsafeMessage, ""},
    };
    for (const Case& c : cases) {
        t.sink.Clear();
        CEmailAddressRecipient dialog(t.Services());
        dialog.m_strSubject = "Soon To Expire Users Report";
        t.runner.Answer([&](QDialog& d) {
            // The subject set on the member before DoModal has to be in the control by the time
            // the script runs.
            EXPECT_EQ(FindChildOrFail<QLineEdit>(&d, "editSubject")->text(), "Soon To Expire Users Report");
            FindChildOrFail<QLineEdit>(&d, "editRecipients")->setText(c.recipients);
            FindChildOrFail<QLineEdit>(&d, "editSubject")->setText(c.subject);
            // Index 2 is the entry that must come back as "CSV" below, so the list order is part
            // of the result.
            FindChildOrFail<QComboBox>(&d, "comboFormat")->setCurrentIndex(2);
            FindChildOrFail<QPushButton>(&d, "buttonOk")->click();
            return d.result();
        });
        const int result = dialog.DoModal();
        const std::string what = c.recipients.toStdString();
        if (c.message.isEmpty()) {
            EXPECT_EQ(result, QDialog::Accepted) << what;
            EXPECT_EQ(dialog.m_strRecipients, c.stored) << what;
            EXPECT_EQ(dialog.m_strSubject, c.subject) << what;
            EXPECT_EQ(dialog.m_strFormat, "CSV") << what;
            EXPECT_TRUE(t.sink.Shown().isEmpty()) << what;
        } else {
            EXPECT_NE(result, QDialog::Accepted) << what;
            EXPECT_EQ(t.sink.Texts(), QStringList{c.message}) << what;
            // A refused OK must not hand over the bad list, even though it still stands in the
            // control.
            EXPECT_EQ(dialog.m_strRecipients, "") << what;
        }
    }
}

TEST_F(RecipientDialog, FormatsInOrderCancelAndEsc)
{
    CEmailAddressRecipient dialog(t.Services());
    dialog.m_strSubject = "Preset";
    // Found before DoModal runs, so the combo has to be filled by the time the dialog is
    // constructed.
    auto* combo = FindChildOrFail<QComboBox>(&dialog, "comboFormat");
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "HTML");
    EXPECT_EQ(combo->itemText(1), "PDF");
    EXPECT_EQ(combo->itemText(2), "CSV");
    t.runner.Answer([&](QDialog& d) {
        EXPECT_EQ(combo->currentIndex(), 0);
        d.show();
        FindChildOrFail<QLineEdit>(&d, "editRecipients")->setText("a@example.org");
        FindChildOrFail<QPushButton>(&d, "buttonCancel")->click();
        return d.result();
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    // Cancel copies nothing back. The address typed above is dropped, and the format stays empty
    // although the first entry was selected in the combo.
    EXPECT_EQ(dialog.m_strSubject, "Preset");
    EXPECT_EQ(dialog.m_strRecipients, "");
    EXPECT_EQ(dialog.m_strFormat, "");
}

}  // namespace
}  // namespace ok::console
