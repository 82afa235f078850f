/*
 * Builds a data root for one domain and a scheduler object over it. A test fills an
 * AlertDomainSetup, has WriteAlertDomain write it, then makes a DlgHarness on the same root. The
 * harness only constructs the scheduler; the test itself calls OnInitDialog and fires the timer.
 */
#include "AlertRunTestKit.h"

#include "support/TestDomainFolder.h"

#include <gtest/gtest.h>

namespace ok::test {

void UseFixtureMailAndRules(AlertDomainSetup* setup, const SmtpFixture& smtp, const QString& admins, const OuScope& ous,
                            const QString& hour, const QString& minute)
{
    setup->email = EmailSettingFile{
        smtp.host, QString::number(smtp.starttlsPort), "Yes", smtp.user, smtp.password, "No", "tollwick@oktest.lan"};
    // Fields not set here, such as m_strEveryDayDays, keep the caller's values.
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
    const std::optional<DomainFiles> domain = CreateDomain(dataRoot, setup.account);
    if (!domain) return {};
    domain->WriteNotification(setup.notification);
    if (setup.email) domain->WriteEmail(*setup.email);
    // A null line leaves the template alone; an empty but non-null one is still written.
    if (!setup.columnLine.isNull()) domain->WriteTemplate(setup.templateName, setup.columnLine);
    return domain->Name();
}

DlgHarness::DlgHarness(const QString& dataRoot, const ok::Clock& clock, ok::tollwick::AlertRun* run,
                       ok::tollwick::SchedulerDirectory* directory)
{
    // These services point into the harness, so it cannot be copied; dlg, declared last, is
    // destroyed before the timers, directory and journal it uses.
    ok::tollwick::TollwickServices services;
    services.clock = &clock;
    services.timers = &timers;
    services.directory = directory ? directory : &accepting;
    services.alertRun = run;
    services.dataRoot = dataRoot;
    services.programFolder = dataRoot;
    services.warn = [this](const QString& line) { journal << line; };
    dlg = std::make_unique<ok::tollwick::CTollwickDlg>(services);
}

}  // namespace ok::test
