/*
 * Builds the ground an alert run is tested on. Settings are gathered in an AlertDomainSetup, which
 * UseFixtureMailAndRules can fill in memory, and WriteAlertDomain then puts them on disk under a
 * data root. A DlgHarness given the same root runs the dialog over those files with the test's
 * clock and timers.
 */
#include "AlertRunTestKit.h"

#include "common/settingsfiles/TemplateSettingFile.h"

#include <gtest/gtest.h>

namespace ok::test {

void UseFixtureMailAndRules(AlertDomainSetup* setup, const SmtpFixture& smtp, const QString& admins,
                            const OuScope& ous, const QString& hour, const QString& minute)
{
    setup->email = EmailSettingFile{smtp.host, QString::number(smtp.starttlsPort), "Yes", smtp.user, smtp.password,
                                    "No", "tollwick@oktest.lan"};
    // A reference, so the rules land in the caller's setup. The template named here is only a
    // name: its file is written from setup->templateName, and only when a column line is set.
    NotificationFile& n = setup->notification;
    n.m_strAlertHour = hour;
    n.m_strAlertMinute = minute;
    n.m_strNotifyAdmin = "Yes";
    n.m_strCustomFlag = "Customtrue";
    n.m_strCustomDays = "14";
    n.m_strAdminAddresses = admins;
    n.m_strUserText = "Call the desk.";
    n.m_strTemplateName = "SampleTemplate1";
    n.m_strNotifyUsers = "Yes";
    n.m_strRuleType = "1";
    n.m_strFirstDays = "7";
    n.m_strSecondDays = "3";
    n.m_strLastDays = "1";
    n.m_ouScope = ous;
}

QString WriteAlertDomain(const QString& dataRoot, const AlertDomainSetup& setup)
{
    const CreateDomainOutcome created = CreateDomainSettingsTree(dataRoot, setup.account);
    if (created.result != CreateDomainResult::Created) {
        ADD_FAILURE() << "domain tree not created: " << created.message.toStdString();
        return {};
    }
    const QString folder = DomainSettingsFolder(dataRoot, setup.account.domain);
    const QString name = folder.section(QLatin1Char('/'), -1);
    // Each write stands left of "&& ok", so a failed one does not keep the later files from being
    // written.
    bool ok = WriteNotificationFile(NotificationFilePath(folder), setup.notification);
    if (setup.email) {
        ok = WriteEmailSettingFile(EmailSettingFilePath(folder), *setup.email) && ok;
    }
    // Null means no template file; an empty but non-null line still writes one.
    if (!setup.columnLine.isNull())
        ok = WriteTemplateSettingFile(TemplateFilePath(folder, setup.templateName),
                                      {setup.templateName, setup.columnLine}) && ok;
    // Not fatal: the folder name is returned even after a failed write, and is empty only when the
    // tree was not created.
    EXPECT_TRUE(ok) << "settings files not written";
    return name;
}

DlgHarness::DlgHarness(const QString& dataRoot, const ok::Clock& clock, ok::tollwick::AlertRun* run,
                       ok::tollwick::AccountTester* accounts)
{
    ok::tollwick::TollwickServices services;
    services.clock = &clock;
    services.timers = &timers;
    services.accounts = accounts ? accounts : &accepting;
    services.alertRun = run;
    services.dataRoot = dataRoot;
    services.programFolder = dataRoot;
    dlg = std::make_unique<ok::tollwick::CTollwickDlg>(services);
}

qint64 FileTimeOf(const QDateTime& time)
{
    // 100 ns ticks since 1601; milliseconds are dropped. One second past the 1970 epoch gives
    // 116444736010000000.
    return time.toSecsSinceEpoch() * 10000000LL + 116444736000000000LL;
}

}  // namespace ok::test
