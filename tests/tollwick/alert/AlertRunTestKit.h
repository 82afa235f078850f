#pragma once

// What the alert-run tests share: the scheduler object on the shared test
// doubles, and a data root with one domain's settings written by the
// project's own settings writers.

#include "support/Fixtures.h"
#include "support/SchedulerDoubles.h"
#include "support/TestClock.h"
#include "Tollwick/directory/SchedulerDirectory.h"
#include "Tollwick/TimerSeam.h"
#include "Tollwick/TollwickDlg.h"
#include "common/domaintree/DomainSettingsTree.h"
#include "common/settingsfiles/EmailSettingFile.h"
#include "common/settingsfiles/NotificationFile.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace ok::test {

// A data root with the settings tree of one domain.
struct AlertDomainSetup {
    DomainConnectionSettings account;       // line 1 is written upper-cased
    std::optional<EmailSettingFile> email;  // the password in clear here; stored scrambled
    NotificationFile notification;
    QString templateName = QStringLiteral("SampleTemplate1");
    QString columnLine;  // empty: the default template as written with the domain
};

// Writes the domain's tree under DATA_ROOT; returns the domain folder name
// (empty, with a test failure, when it could not be written).
QString WriteAlertDomain(const QString& dataRoot, const AlertDomainSetup& setup);

// The mail account on the SMTP fixture (STARTTLS with login) and the rules the
// real-server tests use: alert at HOUR:MINUTE, the administrators' report
// over 14 days to ADMINS, rule "1" with 7, 3 and 1 days, reminders on, OUS.
void UseFixtureMailAndRules(AlertDomainSetup* setup, const SmtpFixture& smtp, const QString& admins, const OuScope& ous,
                            const QString& hour, const QString& minute);

// The scheduler object over DATA_ROOT with the given alert run.
struct DlgHarness {
    DlgHarness(const QString& dataRoot, const ok::Clock& clock, ok::tollwick::AlertRun* run,
               ok::tollwick::SchedulerDirectory* directory = nullptr);
    DlgHarness(const DlgHarness&) = delete;
    DlgHarness& operator=(const DlgHarness&) = delete;
    FakeTimers timers;
    FakeSchedulerDirectory accepting;
    QStringList journal;  // the warnings and info lines, as the service's journal gets them
    std::unique_ptr<ok::tollwick::CTollwickDlg> dlg;
};

}  // namespace ok::test
