// What the console accepts, the scheduler takes: every text typed into a
// field that goes into a file the scheduler reads, holding a character the
// scheduler's reading refuses (a NUL, a lone high or low surrogate, as a
// paste can leave), is either refused by the console with a message naming
// the field and nothing written, or written so that the scheduler reads it
// back. Never "configured" for a file the scheduler then will not use.

#include "OstrikKestrana/schedules/ScheduleCommands.h"
#include "OstrikKestrana/schedules/ScheduleWizardRules.h"
#include "OstrikKestrana/settings/AlertSettingsRules.h"
#include "OstrikKestrana/settings/CDomainNotification.h"
#include "OstrikKestrana/settings/CEmailSetting_Add_Modify.h"
#include "OstrikKestrana/settings/EmailAccountChecks.h"
#include "OstrikKestrana/settings/TemplateChecks.h"
#include "SettingsTestSupport.h"
#include "common/domaintree/DomainSettingsTree.h"
#include "common/settingsfiles/AdsSettingFile.h"
#include "common/settingsfiles/EmailSettingFile.h"
#include "common/settingsfiles/NotificationFile.h"
#include "common/settingsfiles/ScheduleSettingFile.h"
#include "common/settingsfiles/TemplateSettingFile.h"
#include "platform/CaseInsensitivePath.h"
#include "support/TestFiles.h"
#include "support/gui/AccessibleWalk.h"
#include "support/gui/FindChild.h"
#include "support/gui/Screenshots.h"

#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace ok::console {
namespace {

const QString kDomain = QStringLiteral("STOREDTEXT");

// What the console did with one typed value, and what the scheduler made of it.
struct Outcome {
    QString refusal;               // the console's message; empty when it wrote
    std::optional<QString> taken;  // the value as the scheduler read it back; none when it refused the file
    QString damage;                // why the scheduler refused it
    QString expected;              // the value as the file should hold it
};

// Every file below ROOT with its bytes: "nothing written" is this unchanged.
QMap<QString, QByteArray> Files(const QString& root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, ok::test::ReadFileBytes(path));
    }
    return files;
}

// The notification page's Apply, as its plain code runs it.
Outcome ApplyAlert(const QString& folder, AlertPageValues values,
                   const std::function<QString(const NotificationFile&)>& field)
{
    if (const AlertApplyCheck check = CheckAlertApply(values); !check.Passed()) return {check.message};
    const NotificationFile file = FileFromValues(values);
    const QString path = NotificationFilePath(folder);
    QString error;
    if (!WriteNotificationFile(path, file, &error)) return {error};
    Outcome out;
    const std::optional<NotificationFile> read = ReadCheckedNotificationFile(path, &out.damage);
    if (read) out.taken = field(*read);
    out.expected = field(file);
    return out;
}

// The wizard's entries page, then its e-mail page's Finish.
Outcome FinishWizard(const QString& folder, QString name, QString description, const QString& subject,
                     const QString& recipients, const std::function<QString(const ScheduleSettingFile&)>& field)
{
    const PageCheck entries = CheckEntriesPage(&name, &description, 1, true, false, false);
    if (!entries.Passed()) return {entries.message};
    ScheduleSheetValues sheet;
    sheet.m_bSoonToExpire = true;
    sheet.m_strSoonToExpireDays = QStringLiteral("7");
    sheet.m_strOUs = QStringLiteral("All");
    sheet.m_strScheduleName = name;
    sheet.m_strDescription = description;
    sheet.m_arrEntries = {QStringLiteral("Daily;-;09:30;5/3/2014;-")};
    sheet.m_bCSV = true;
    const PageCheck finish = FinishSchedule(folder, subject, recipients, sheet);
    if (!finish.Passed()) return {finish.message};
    Outcome out;
    const std::optional<ScheduleSettingFile> read =
        ReadCheckedScheduleSettingFile(ScheduleFilePath(folder, name), &out.damage);
    if (read) out.taken = field(*read);
    out.expected = field(sheet.ToFile());
    return out;
}

// The e-mail account editor's OK.
Outcome SaveAccount(const QString& folder, const EmailAccountValues& typed,
                    const std::function<QString(const EmailSettingFile&)>& field)
{
    const EmailAccountValues values = typed.Trimmed();
    if (const FieldCheck check = CheckEmailAccount(values); !check.Passed()) return {check.message};
    const QString path = EmailSettingFilePath(folder);
    QString error;
    if (!WriteEmailSettingFile(path, values.ToFile(), &error)) return {error};
    Outcome out;
    if (const std::optional<EmailSettingFile> read = ReadEmailSettingFile(path)) out.taken = field(*read);
    out.expected = field(values.ToFile());
    return out;
}

// The template editor's OK in add mode.
Outcome SaveTemplate(const QString& folder, const QString& typed)
{
    const QString name = typed.trimmed();
    const QStringList existing = ListEntriesSorted(TemplateFolderPath(folder), EntryKind::Files);
    if (const TemplateSaveCheck check = CheckTemplateSave(name, true, false, existing); !check.Passed())
        return {check.message};
    const QString path = TemplateFilePath(folder, name);
    QString error;
    if (path.isEmpty() || !WriteTemplateSettingFile(path, {name, BuildColumnLine({AlertColumnKey::UserName})}, &error))
        return {error};
    Outcome out;
    if (const std::optional<TemplateSettingFile> read = ReadTemplateSettingFile(path))
        out.taken = read->m_strTemplateName;
    out.expected = name;
    return out;
}

EmailAccountValues ValidAccount()
{
    EmailAccountValues v;
    v.server = QStringLiteral("smtp.example.org");
    v.port = QStringLiteral("587");
    v.user = QStringLiteral("mailer");
    v.password = QStringLiteral("s3cret");
    v.sender = QStringLiteral("alerts@example.org");
    return v;
}

DomainConnectionSettings ValidConnection()
{
    return {kDomain, QStringLiteral("STOREDTEXT\\admin"), QStringLiteral("pw"), QStringLiteral("dc.example.org")};
}

struct Field {
    const char* field;  // as the refusal names it
    // Types X into the field (all other fields valid) and runs the console's
    // code on the domain folder below the data root.
    std::function<Outcome(const QString& root, const QString& folder, const QString& x)> type;
    // Where the settings writer, not the console's check, refuses the value:
    // the writer's message, for the data root, the domain folder and the
    // character as the refusal says it.
    std::function<QString(const QString& root, const QString& folder, const QString& said)> writerRefusal = {};
};

TEST(StoredText, EveryTypedTextTheSchedulerReadsIsRefusedOrTakenAsTyped)
{
    const auto alert = [](auto set, auto field) {
        return [=](const QString&, const QString& folder, const QString& x) {
            AlertPageValues v;
            v.adminAddresses = QStringLiteral("admin@example.org");
            set(v, x);
            return ApplyAlert(folder, v, field);
        };
    };
    const auto wizard = [](int which, auto field) {
        return [=](const QString&, const QString& folder, const QString& x) {
            QStringList v = {QStringLiteral("Weekly"), QStringLiteral("Mondays"), QStringLiteral("Report"),
                             QStringLiteral("boss@example.org")};
            v[which] = which == 3 ? QStringLiteral("bo") + x + QStringLiteral("ss@example.org") : v[which] + x;
            return FinishWizard(folder, v[0], v[1], v[2], v[3], field);
        };
    };
    const auto account = [](QString EmailAccountValues::*member, auto field) {
        return [=](const QString&, const QString& folder, const QString& x) {
            EmailAccountValues v = ValidAccount();
            QString& text = v.*member;
            text.insert(2, x);
            return SaveAccount(folder, v, field);
        };
    };
    const Field fields[] = {
        {"Administrator email address",
         alert([](AlertPageValues& v, const QString& x) { v.adminAddresses = "ad" + x + "min@example.org"; },
               [](const NotificationFile& f) { return f.m_strAdminAddresses; })},
        {"Administrator email address",  // not checked as addresses with the report off, still stored
         alert(
             [](AlertPageValues& v, const QString& x) {
                 v.notifyAdmin = false;
                 v.adminAddresses = "ad" + x + "min@example.org";
             },
             [](const NotificationFile& f) { return f.m_strAdminAddresses; })},
        {"User notification text",
         alert([](AlertPageValues& v, const QString& x) { v.userText = "Thank You !\r\nSee" + x + " you"; },
               [](const NotificationFile& f) { return f.StoredUserText(); })},
        {"Schedule name", wizard(0, [](const ScheduleSettingFile& f) { return f.m_strScheduleName; })},
        {"Description", wizard(1, [](const ScheduleSettingFile& f) { return f.m_strDescription; })},
        {"Subject", wizard(2, [](const ScheduleSettingFile& f) { return f.m_strSubject; })},
        {"Recipient mail address", wizard(3, [](const ScheduleSettingFile& f) { return f.m_strRecipients; })},
        {"Exchange Server Name",
         account(&EmailAccountValues::server, [](const EmailSettingFile& f) { return f.m_strSmtpServer; })},
        {"SMTP Port", account(&EmailAccountValues::port, [](const EmailSettingFile& f) { return f.m_strPort; })},
        {"User Name", account(&EmailAccountValues::user, [](const EmailSettingFile& f) { return f.m_strUserName; })},
        {"Password",  // refused by the account file's writer, as any character it cannot store
         account(&EmailAccountValues::password, [](const EmailSettingFile& f) { return f.m_strPassword; }),
         [](const QString&, const QString& folder, const QString&) {
             return "Cannot write " + EmailSettingFilePath(folder) +
                    ": the password holds a character outside U+0001..U+007F; only plain ASCII letters, digits, "
                    "blanks and punctuation can be stored.";
         }},
        {"Sender\u2019s Email",
         account(&EmailAccountValues::sender, [](const EmailSettingFile& f) { return f.m_strSender; })},
        {"Template name", [](const QString&, const QString& folder,
                             const QString& x) { return SaveTemplate(folder, "Sh" + x + "ort"); }},
        {"User Name",  // the directory account, as a domain is added: refused by the account file's writer
         [](const QString& root, const QString&, const QString& x) {
             const QString other = root + QStringLiteral("/other");
             DomainConnectionSettings connection = ValidConnection();
             connection.user.insert(3, x);
             const CreateDomainOutcome created = CreateDomainSettingsTree(other, connection);
             if (created.result != CreateDomainResult::Created) return Outcome{created.message};
             Outcome out;
             const auto read = ReadAdsSettingFile(AdsSettingFilePath(DomainSettingsFolder(other, kDomain)));
             if (read) out.taken = read->user;
             out.expected = connection.user;
             return out;
         },
         [](const QString& root, const QString&, const QString& said) {
             return "Cannot write " + AdsSettingFilePath(DomainSettingsFolder(root + "/other", kDomain)) +
                    ": the user name holds " + said + ".";
         }},
    };
    struct Character {
        const char* name;
        QString x;
        const char* said;  // as a refusal says it
    };
    const Character characters[] = {
        {"NUL", QString(QChar(u'\0')), "a NUL character"},
        {"lone high surrogate", QString(QChar(0xD83D)), "half of a surrogate pair"},
        {"lone low surrogate", QString(QChar(0xDE00)), "half of a surrogate pair"},
    };
    for (const Field& f : fields) {
        for (const auto& [name, x, said] : characters) {
            SCOPED_TRACE(std::string(f.field) + ", " + name);
            ok::test::TempDir root;
            ASSERT_EQ(CreateDomainSettingsTree(root.Path(), ValidConnection()).result, CreateDomainResult::Created);
            const QString folder = DomainSettingsFolder(root.Path(), kDomain);
            const QMap<QString, QByteArray> before = Files(root.Path());
            const Outcome out = f.type(root.Path(), folder, x);
            if (!out.refusal.isEmpty()) {
                const QString how = QString::fromLatin1(said);
                const QString expected = f.writerRefusal ? f.writerRefusal(root.Path(), folder, how)
                                                         : QString::fromUtf8(f.field) + " can not contain " + how + ".";
                EXPECT_EQ(out.refusal.toStdString(), expected.toStdString());
                EXPECT_EQ(Files(root.Path()), before) << "a refused value wrote a file";
                continue;
            }
            if (!out.taken) {
                ADD_FAILURE() << "the console wrote a file the scheduler refuses: " << out.damage.toStdString();
                continue;
            }
            EXPECT_EQ(*out.taken, out.expected);
        }
    }
}

// The same refusal as the pages show it: a NUL pasted into a field, the
// button pressed with the mouse, and then the message, the field to mend
// with the focus, and not one file written.
class StoredTextOnScreen : public ok::test::SettingsTest {
protected:
    void SetUp() override
    {
        ok::test::UseConsoleFonts();
        SettingsTest::SetUp();
        t.ScriptActiveDomain(&ActiveDomain);
    }
    // Pastes TEXT at the end of FIELD, as Ctrl+V does.
    static void Paste(QWidget* field, const QString& text)
    {
        field->setFocus(Qt::MouseFocusReason);
        QApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    }
    static void Press(QWidget* window, const char* button)
    {
        auto* push = ok::test::FindChildOrFail<QPushButton>(window, button);
        ASSERT_NE(push, nullptr);
        QTest::mouseClick(push, Qt::LeftButton);
    }
    static std::string Focused()
    {
        const QWidget* focus = QApplication::focusWidget();
        return focus != nullptr ? focus->objectName().toStdString() : "nothing";
    }
    const QString nul = QStringLiteral("sa%1lt").arg(QChar(u'\0'));
};

TEST_F(StoredTextOnScreen, TheAlertPageRefusesANulInTheUserText)
{
    ASSERT_TRUE(WriteEmailSettingFile(EmailSettingFilePath(domainFolder),
                                      {"smtp.example.org", "587", "Yes", "mailer", "s3cret", "No", "a@example.org"}));
    CDomainNotification page(t.Services());
    page.resize(900, 720);
    page.Load(ok::test::kTestDomain);
    ASSERT_TRUE(ok::test::ActivateWindow(&page));
    auto* admins = ok::test::FindChildOrFail<QPlainTextEdit>(&page, "editAdminAddresses");
    auto* text = ok::test::FindChildOrFail<QPlainTextEdit>(&page, "editUserText");
    ASSERT_TRUE(admins && text);
    admins->setPlainText("admin@example.org");
    const QMap<QString, QByteArray> before = Files(data.Path());
    Paste(text, nul);
    ASSERT_TRUE(text->toPlainText().contains(QChar(u'\0')));
    Press(&page, "buttonApply");
    ASSERT_EQ(t.sink.Shown().size(), 1);
    EXPECT_EQ(t.sink.Shown()[0].text.toStdString(), "User notification text can not contain a NUL character.");
    EXPECT_EQ(t.sink.Shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(Focused(), "editUserText");
    EXPECT_EQ(Files(data.Path()), before);
    ok::test::Screenshot(page, "settings-page6-alert-nul-refused");
}

// The server's NUL is the editor's own check; the password's is refused only
// as the account file is written: the dialog stays open with that error.
TEST_F(StoredTextOnScreen, TheAccountEditorRefusesANulAndStaysOpen)
{
    struct Case {
        const char* field;
        std::string message;
        const char* focused;
        const char* screenshot;
    };
    const Case cases[] = {
        {"editServer", "Exchange Server Name can not contain a NUL character.", "editServer",
         "settings-email-editor-nul-refused"},
        {"editPassword",
         "Email setting file creating error !\nCannot write " + EmailSettingFilePath(domainFolder).toStdString() +
             ": the password holds a character outside U+0001..U+007F; only plain ASCII letters, digits, blanks "
             "and punctuation can be stored.",
         "buttonOk", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        t.sink.Clear();
        const QMap<QString, QByteArray> before = Files(data.Path());
        CEmailSetting_Add_Modify editor(t.Services());
        editor.PresetFrom(ValidAccount());
        bool open = false;
        t.runner.Answer([&](QDialog& d) {
            EXPECT_TRUE(ok::test::ActivateWindow(&d));
            auto* field = ok::test::FindChildOrFail<QLineEdit>(&d, c.field);
            if (field == nullptr) return int(QDialog::Rejected);
            Paste(field, nul);
            EXPECT_TRUE(field->text().contains(QChar(u'\0')));
            Press(&d, "buttonOk");
            open = d.isVisible() && d.result() != QDialog::Accepted;
            EXPECT_EQ(Focused(), c.focused);
            if (c.screenshot != nullptr) ok::test::Screenshot(d, c.screenshot);
            return d.result();
        });
        EXPECT_NE(editor.DoModal(), QDialog::Accepted);
        EXPECT_TRUE(open);
        ASSERT_EQ(t.sink.Shown().size(), 1);
        EXPECT_EQ(t.sink.Shown()[0].text.toStdString(), c.message);
        EXPECT_EQ(t.sink.Shown()[0].kind, MessageKind::Error);
        EXPECT_EQ(Files(data.Path()), before);
    }
}

}  // namespace
}  // namespace ok::console
