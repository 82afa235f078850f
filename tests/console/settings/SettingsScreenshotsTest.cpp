// Writes PNG screenshots of the settings pages and dialogs into
// <build>/screenshots/ for people to look at; asserts nothing about pixels.

#include "OstrikKestrana/settings/CDomainEMailSettings.h"
#include "OstrikKestrana/settings/CDomainNotification.h"
#include "OstrikKestrana/settings/CEmailAddressRecipient.h"
#include "OstrikKestrana/settings/CEmailSetting_Add_Modify.h"
#include "OstrikKestrana/settings/CEnumOUs.h"
#include "OstrikKestrana/settings/CProcess.h"
#include "OstrikKestrana/settings/CTemplateAdd_Modify.h"
#include "SettingsTestSupport.h"
#include "common/settingsfiles/AdsSettingFile.h"
#include "common/settingsfiles/EmailSettingFile.h"
#include "common/settingsfiles/NotificationFile.h"
#include "support/Fixtures.h"
#include "support/gui/FindChild.h"
#include "support/gui/Screenshots.h"

#include <QDir>
#include <QFont>
#include <QLineEdit>

#include <cstdlib>

namespace ok::console {
namespace {

using ok::test::Screenshot;
using ok::test::ScreenshotPath;

// Brings each settings page or dialog into a telling state and saves a picture of it. Pages are
// filled by writing settings files and calling Load, so the files must be in place first. Dialogs
// get their values through members or child fields and are photographed by ShotDialog while they
// run. The OU picker also needs the test domain controller, where its test adds a few OUs and
// removes them again.
class SettingsScreenshots : public ok::test::SettingsTest {
protected:
    void SetUp() override
    {
        // Comes before any widget is created, so that the layouts are measured with these fonts.
        ok::test::UseConsoleFonts();
        SettingsTest::SetUp();
    }
    // Runs DIALOG through the runner and photographs it while it runs.
    void ShotDialog(SettingsDialog& dialog, const QString& name, std::function<void(QDialog&)> prepare = {})
    {
        t.ScriptActiveDomain(&ActiveDomain);
        // Capturing by reference is fine, because DoModal runs this answer before ShotDialog
        // returns.
        t.runner.Answer([&](QDialog& d) {
            // Runs before the picture, so a caller can type text or wait for a list first.
            if (prepare) prepare(d);
            Screenshot(d, name);
            // Ends the dialog as Cancel would, so taking a picture does not confirm its values.
            return int(QDialog::Rejected);
        });
        dialog.DoModal();
    }
};

TEST_F(SettingsScreenshots, PagesFromARealSettingsTree)
{
    ASSERT_TRUE(WriteEmailSettingFile(
        EmailSettingFilePath(domainFolder),
        {"smtp.sales.example", "587", "Yes", "mailer@sales.example", "pw", "No", "password-alerts@sales.example"}));
    CDomainEMailSettings email(t.Services());
    email.resize(760, 520);
    email.Load(ok::test::kTestDomain);
    Screenshot(email, "settings-page7-email");

    CDomainEMailSettings empty(t.Services());
    // The file has to be gone before Load; a second page object keeps the first one's values out
    // of the picture.
    QFile::remove(EmailSettingFilePath(domainFolder));
    empty.resize(760, 520);
    empty.Load(ok::test::kTestDomain);
    Screenshot(empty, "settings-page7-email-none");

    AlertPageValues values;
    values.adminAddresses = "it-admins@sales.example; helpdesk@sales.example";
    values.rule = ReminderRule::ThreeTimes;
    // Picks the custom entry, which is what gives the 45 in customDays its meaning.
    values.dayIndex = kCustomDayIndex;
    values.customDays = "45";
    values.templateName = "SampleTemplate2";
    values.ous = "East;Night";
    values.ouNames = {"East", "Night"};
    // Same order as ouNames: the first DN belongs to East, the second to Night, which lies inside
    // East.
    values.ouDns = {"OU=East,DC=sales,DC=example", "OU=Night,OU=East,DC=sales,DC=example"};
    // The page values are turned into the file's form, so the page shows what it read from disk.
    ASSERT_TRUE(WriteNotificationFile(NotificationFilePath(domainFolder), FileFromValues(values)));
    CDomainNotification alert(t.Services());
    alert.resize(900, 720);
    alert.Load(ok::test::kTestDomain);
    Screenshot(alert, "settings-page6-alert");
    // The same loaded page shrunk from 900x720 to 560x420, to show how the layout copes with
    // little room.
    alert.resize(560, 420);
    Screenshot(alert, "settings-page6-alert-small");

    // Written only after the earlier pictures. The notification file stays, so the switch is the
    // only setting that differs.
    ASSERT_TRUE(WriteNotifierSwitch(NotifierSwitchFilePath(domainFolder), false));
    CDomainNotification off(t.Services());
    off.resize(900, 720);
    off.Load(ok::test::kTestDomain);
    Screenshot(off, "settings-page6-alert-switched-off");
}

TEST_F(SettingsScreenshots, Dialogs)
{
    CEmailSetting_Add_Modify editor(t.Services());
    editor.PresetFrom({"smtp.sales.example", "587", true, "mailer", "pw", false, "alerts@sales.example"});
    ShotDialog(editor, "settings-email-editor");

    CProcess ask(t.Services());
    ask.m_strRecipient = "admin@sales.example";
    ShotDialog(ask, "settings-test-mail");

    CEmailAddressRecipient recipients(t.Services());
    recipients.m_strSubject = "Soon To Expire Users Report";
    ShotDialog(recipients, "settings-recipients", [](QDialog& d) {
        ok::test::FindChildOrFail<QLineEdit>(&d, "editRecipients")->setText("a@sales.example; b@sales.example");
    });

    CTemplateAdd_Modify add(t.Services());
    ShotDialog(add, "settings-template-add");
    CTemplateAdd_Modify modify(t.Services());
    // Set before the dialog runs; the editor above it keeps the default and shows the add form.
    modify.m_bModify = true;
    modify.m_strTemplateName = "Weekly";
    // Each column key ends with a semicolon, the last one too, so this line names three columns.
    modify.m_strColumnLine = "<COLUMN NAMES><username;mail;passwordexpirydate;>";
    ShotDialog(modify, "settings-template-modify");
}

TEST_F(SettingsScreenshots, OuPickerListingTheTestDomain)
{
    const ok::test::SambaFixture& dc = ok::test::SambaFixture::Get();
    ASSERT_TRUE(dc.IsUp());
    setenv("LDAPTLS_CACERT", dc.caFile.toLocal8Bit().constData(), 1);
    const QString root = dc.AddOu(dc.baseDn, "okshots");
    // The inner call returns the new OU's DN, which becomes the parent of the outer one: okshots,
    // then Sales East, then Night Shift.
    dc.AddOu(dc.AddOu(root, "Sales East"), "Night Shift");
    // Overwrites the account from SetUp, whose host is not the test controller.
    ASSERT_TRUE(WriteAdsSettingFile(AdsSettingFilePath(domainFolder), {QString::fromLatin1(ok::test::kTestDomain),
                                                                       dc.adminUpn, dc.adminPassword, dc.host}));
    CEnumOUs picker(t.Services());
    picker.m_strCurrentOUs = "All";
    // Without this wait the picture could be taken before the worker has delivered the rows.
    ShotDialog(picker, "settings-ou-picker", [&](QDialog&) { EXPECT_TRUE(picker.WaitForOUs()); });
    // Removes okshots with both OUs below it, so later listings do not show them.
    dc.DeleteSubtree(root);
}

}  // namespace
}  // namespace ok::console
