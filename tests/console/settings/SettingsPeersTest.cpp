// The settings dialogs against the real peers: a test mail through the SMTP
// server with STARTTLS and a login, and the OU picker reading the domain
// controller.

#include "OstrikKestrana/controls/CGenericListCtrl.h"
#include "OstrikKestrana/settings/CEmailSetting_Add_Modify.h"
#include "OstrikKestrana/settings/CEnumOUs.h"
#include "SettingsTestSupport.h"
#include "common/settingsfiles/AdsSettingFile.h"
#include "common/settingsfiles/EmailSettingFile.h"
#include "support/Fixtures.h"
#include "support/gui/FindChild.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QUuid>

#include <cstdlib>

namespace ok::console {
namespace {

using ok::test::FindChildOrFail;

// Checks two settings dialogs from both ends: what the user is shown, and what the mail server or
// the domain controller holds afterwards. The answers for the dialog runner are queued before
// DoModal, because they run while the dialog is open. The mail tests share one server and tell
// their messages apart by a recipient address made fresh for each test. The OU tests replace the
// stored connection account first, then let the picker read the directory with it.
QString Unique(const char* who)
{
    return QLatin1String(who) + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128).left(12) +
           QStringLiteral("@example.org");
}

class TestMail : public ok::test::SettingsTest {
protected:
    void SetUp() override
    {
        // Must come first: it creates the domain tree and sets domainFolder, which the account
        // file below needs.
        SettingsTest::SetUp();
        ASSERT_TRUE(Smtp().IsUp());
        // The variable belongs to the whole process and outlasts the test, so setting it here also
        // undoes the qunsetenv of the untrusted-certificate test.
        qputenv("OSTRIK_SMTP_CA_FILE", Smtp().caFile.toLocal8Bit());
        // An account file that the test mail must leave alone.
        ASSERT_TRUE(WriteEmailSettingFile(EmailSettingFilePath(domainFolder),
                                          {"old.example.org", "25", "No", "", "", "No", "old@example.org"}));
        before = ok::test::ReadFileBytes(EmailSettingFilePath(domainFolder));
    }
    static const ok::test::SmtpFixture& Smtp() { return ok::test::SmtpFixture::Get(); }

    // Fills the editor with the fixture's account on PORT, sends a test mail
    // to RECIPIENT with SUBJECT and waits for the result message.
    void SendTestMail(int port, const QString& recipient, const QString& subject)
    {
        CEmailSetting_Add_Modify editor(t.Services());
        t.ScriptActiveDomain(&ActiveDomain);
        // The blanks around the host must be trimmed before the send; the untrusted-certificate
        // test expects the URL in the message without them.
        editor.m_strSmtpServer = " " + Smtp().host + " ";
        editor.m_strPort = QString::number(port);
        editor.m_strUserName = Smtp().user;
        editor.m_strPassword = Smtp().password;
        editor.m_strSender = "kestrana@example.org";
        t.runner.Answer([&](QDialog& d) {
            // Queued before the click on buttonSendTestMail, because that click opens the
            // recipient dialog inside the editor's own answer.
            t.runner.Answer([&](QDialog& ask) {
                FindChildOrFail<QLineEdit>(&ask, "editRecipient")->setText(recipient);
                FindChildOrFail<QLineEdit>(&ask, "editSubject")->setText(subject);
                FindChildOrFail<QPushButton>(&ask, "buttonOk")->click();
                return ask.result();
            });
            FindChildOrFail<QPushButton>(&d, "buttonSendTestMail")->click();
            // The send must go on after the click has returned, otherwise the three clicks below
            // would not meet a running send.
            EXPECT_TRUE(editor.IsSending());
            // While sending, OK, Test and Cancel are ignored; the window keeps running.
            FindChildOrFail<QPushButton>(&d, "buttonOk")->click();
            FindChildOrFail<QPushButton>(&d, "buttonCancel")->click();
            FindChildOrFail<QPushButton>(&d, "buttonSendTestMail")->click();
            // Rejected is also the result of a dialog nobody has finished, so this shows that OK
            // did not accept the editor.
            EXPECT_EQ(d.result(), QDialog::Rejected);
            // Waiting processes events, so the dialog keeps working meanwhile. Returning earlier
            // would close the editor with the send still under way.
            EXPECT_TRUE(ok::test::WaitUntil([&] { return !editor.IsSending(); }, 120000));
            return QDialog::Rejected;
        });
        editor.DoModal();
        // Exactly two dialogs, the editor and then the one it opened: the second click on the test
        // button must not have asked for a recipient again.
        EXPECT_EQ(t.runner.Ran(), (QStringList{"emailSettingsDialog", "testMailDialog"}));
        // The editor held the fixture's account and the file holds old.example.org, so a save
        // would change these bytes.
        EXPECT_EQ(ok::test::ReadFileBytes(EmailSettingFilePath(domainFolder)), before);
    }
    QByteArray before;
};

TEST_F(TestMail, ArrivesOverStartTlsWithLoginMarkerBodyAndDefaultSubject)
{
    const QString to = Unique("testmail");
    // A subject of three blanks counts as none, so the mail must arrive with the default subject
    // checked below.
    SendTestMail(Smtp().starttlsPort, to, "   ");
    ASSERT_EQ(t.sink.Shown().size(), 1);
    EXPECT_EQ(t.sink.Shown()[0].text, kTestMailSentMessage);
    EXPECT_EQ(t.sink.Shown()[0].kind, MessageKind::Plain);
    // Waits up to 10 seconds for one message to this recipient; the check after it guards front()
    // against an empty result.
    const auto mails = Smtp().WaitForMessages(1, 10000, to);
    ASSERT_TRUE(static_cast<bool>(mails));
    const ok::test::StoredMail& mail = mails.front();
    EXPECT_TRUE(mail.tls);
    EXPECT_EQ(mail.authUser, Smtp().user);
    EXPECT_EQ(mail.mailFrom, "kestrana@example.org");
    // The line end is part of the match, so a subject with anything after the default text fails.
    EXPECT_TRUE(mail.raw.contains("Subject: Ostrik Kestrana\r\n")) << mail.raw.toStdString();
    EXPECT_TRUE(mail.raw.contains("This is a test mail to check the connection with SMTP server."));
}

TEST_F(TestMail, ARefusedMailShowsTheJobsError)
{
    const QString to = Unique("refused");
    SendTestMail(Smtp().refusingPort, to, "Probe");
    ASSERT_EQ(t.sink.Shown().size(), 1);
    // The error's wording is left open; it only has to differ from the success text, say something
    // and not reveal the password.
    EXPECT_NE(t.sink.Shown()[0].text, kTestMailSentMessage);
    EXPECT_FALSE(t.sink.Shown()[0].text.isEmpty());
    EXPECT_FALSE(t.sink.Shown()[0].text.contains(Smtp().password));
    EXPECT_TRUE(Smtp().Messages(to).empty());
}

// A mail server whose certificate this machine does not trust (no CA file
// given): the message keeps the send's reason as its first line and says on
// its second that the certificate is not trusted and how to mend that.
TEST_F(TestMail, AnUntrustedCertificateIsSaidOnTheSecondLine)
{
    // Has to follow SetUp, which sets the variable, and come before the send.
    qunsetenv("OSTRIK_SMTP_CA_FILE");
    const QString to = Unique("untrusted");
    SendTestMail(Smtp().starttlsPort, to, "Probe");
    ASSERT_EQ(t.sink.Shown().size(), 1);
    const QStringList lines = t.sink.Shown()[0].text.split('\n');
    ASSERT_EQ(lines.size(), 2) << t.sink.Shown()[0].text.toStdString();
    // Only the start is compared, up to "SSL certificate problem"; what follows may vary.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Sending through smtp://%1:%2 failed: SSL certificate problem")
                                        .arg(Smtp().host)
                                        .arg(Smtp().starttlsPort)))
        << lines[0].toStdString();
    // The certificate is rejected on the client's side, so the message must not blame a server
    // reply.
    EXPECT_FALSE(lines[0].contains("server reply")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("The mail server's certificate is not trusted")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains("OSTRIK_SMTP_CA_FILE")) << lines[1].toStdString();
    EXPECT_TRUE(Smtp().Messages(to).empty());
}

class OuPickerOnTheDc : public ok::test::SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        ASSERT_TRUE(Dc().IsUp());
        // OpenLDAP's client library takes its CA file from this variable, so it is set before a
        // picker connects; the 1 overwrites an earlier value.
        setenv("LDAPTLS_CACERT", Dc().caFile.toLocal8Bit().constData(), 1);
    }
    static const ok::test::SambaFixture& Dc() { return ok::test::SambaFixture::Get(); }
    void StoreAccount(const QString& password)
    {
        // Replaces the made-up account that the base SetUp stored with one for the test
        // controller.
        ASSERT_TRUE(WriteAdsSettingFile(AdsSettingFilePath(domainFolder), {QString::fromLatin1(ok::test::kTestDomain),
                                                                           Dc().adminUpn, password, Dc().host}));
    }
};

TEST_F(OuPickerOnTheDc, ListsTheDomainsOusAndContainersButNothingUnderSystem)
{
    // Three levels, okpicker, branch and leaf, so that finding branch and leaf proves the picker
    // looks below the top level.
    const QString root = Dc().AddOu(Dc().baseDn, "okpicker");
    const QString sub = Dc().AddOu(root, "branch");
    const QString leaf = Dc().AddOu(sub, "leaf");
    ASSERT_FALSE(leaf.isEmpty());
    StoreAccount(Dc().adminPassword);
    CEnumOUs picker(t.Services());
    t.ScriptActiveDomain(&ActiveDomain);
    picker.m_strCurrentOUs = "leaf";
    // Preselected in lower case on purpose: the picker must match DNs without regard to case to
    // find its row.
    picker.m_arrSelectedDNs = {leaf.toLower()};
    t.runner.Answer([&](QDialog& d) {
        // The rows come from a worker, so OK is pressed only once they are in.
        EXPECT_TRUE(picker.WaitForOUs());
        FindChildOrFail<QPushButton>(&d, "buttonOk")->click();
        return d.result();
    });
    EXPECT_EQ(picker.DoModal(), QDialog::Accepted);
    EXPECT_TRUE(t.sink.Shown().isEmpty()) << t.sink.Texts().join("|").toStdString();
    QStringList dns;
    // Column 1 of each row holds the DN.
    for (int i = 0; i < picker.List()->topLevelItemCount(); ++i) dns << picker.List()->topLevelItem(i)->text(1);
    EXPECT_TRUE(dns.contains(Dc().baseDn, Qt::CaseInsensitive));
    EXPECT_TRUE(dns.contains(sub, Qt::CaseInsensitive));
    EXPECT_TRUE(dns.contains("CN=Users," + Dc().baseDn, Qt::CaseInsensitive));
    // Matching the end covers the System container itself and whatever lies beneath it.
    for (const QString& dn : dns)
        EXPECT_FALSE(dn.endsWith("CN=System," + Dc().baseDn, Qt::CaseInsensitive)) << dn.toStdString();
    EXPECT_EQ(picker.m_arrSelectedNames, QStringList{"leaf"});
    EXPECT_EQ(picker.m_arrSelectedDNs.size(), 1);
    EXPECT_EQ(picker.m_arrSelectedDNs.value(0).compare(leaf, Qt::CaseInsensitive), 0);
    // Each row ends up either selected or unselected: with 10 rows and leaf selected, 9 remain.
    EXPECT_EQ(picker.m_arrUnselectedNames.size(), dns.size() - 1);
    // Takes branch and leaf along. The checks above are EXPECTs, so a failed one still reaches
    // this cleanup.
    Dc().DeleteSubtree(root);
}

TEST_F(OuPickerOnTheDc, AWrongStoredPasswordRunsTheFailureChain)
{
    StoreAccount(Dc().adminPassword + "x");
    int edits = 0;
    // Stands in for the connection settings dialog: it counts the calls and changes nothing, so
    // the wrong password stays stored.
    t.Services().editConnectionSettings = [&](QWidget*, const QString&, const QString& user, const QString&) {
        ++edits;
        EXPECT_EQ(user, Dc().adminUpn);
    };
    CEnumOUs picker(t.Services());
    t.ScriptActiveDomain(&ActiveDomain);
    picker.m_strCurrentOUs = "All";
    t.runner.Answer([&](QDialog& d) {
        // True here means that the worker has finished, not that it found OUs.
        EXPECT_TRUE(picker.WaitForOUs());
        return d.result();
    });
    // No button was clicked, so Accepted comes from the dialog closing itself after the failure.
    EXPECT_EQ(picker.DoModal(), QDialog::Accepted);
    EXPECT_TRUE(picker.m_bConnectionFailed);
    // The scripted active domain ends in five blanks; the message must show the name without them,
    // and be the only one.
    EXPECT_EQ(t.sink.Texts(), QStringList{"\"SALES.EXAMPLE\" Invalid credential !"});
    EXPECT_EQ(edits, 1);
    EXPECT_TRUE(picker.m_arrSelectedNames.isEmpty());
}

}  // namespace
}  // namespace ok::console
