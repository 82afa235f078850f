#pragma once
// A data root written by the project's own settings writers, a scheduler
// object on it, and stand-ins for the clock, the directory and the mailer of
// the scheduled-report run.

#include "support/SchedulerDoubles.h"
#include "support/TestClock.h"
#include "Tollwick/ScheduledReports.h"
#include "Tollwick/TollwickDlg.h"
#include "common/domaintree/DomainSettingsTree.h"
#include "common/settingsfiles/EmailSettingFile.h"
#include "common/settingsfiles/ScheduleSettingFile.h"
#include "support/TestFiles.h"

#include <QDateTime>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ok::test {

// The run's directory: the scripted scheduler directory.
using FakeDirectory = FakeSchedulerDirectory;

// Records every mail; the attachments' files are checked while they exist.
class RecordingMailer final : public ok::tollwick::MailSender {
public:
    struct Recorded {
        ok::tollwick::OutgoingMail mail;
        ok::tollwick::MailPlaces places;
        QList<QByteArray> files;  // the attachments' bytes at send time, in mail order
    };
    bool Send(ok::tollwick::OutgoingMail mail, const ok::tollwick::MailPlaces& places, QString* error) override;
    std::vector<Recorded> mails;
    bool result = true;
    bool silent = false;                 // with result false: the server answered in no time
    bool keepsFailedCopy = true;         // a mail not sent has its copy written
    std::function<void()> whileSending;  // called inside every send when set
};

struct DomainSetup {
    QString domain = QStringLiteral("OKTEST.LAN");
    QString user = QStringLiteral("reporter");
    QString password = QStringLiteral("Secret-1");
    QString server = QStringLiteral("dc.oktest.lan");
    bool withEmail = true;
    ok::EmailSettingFile email;  // password in clear; scrambled when written
};

class ReportRunHarness {
public:
    explicit ReportRunHarness(const QDateTime& now);
    ~ReportRunHarness();

    QString Root() const { return m_root.Path(); }
    // The domain's settings tree; returns its folder.
    QString AddDomain(const DomainSetup& setup);
    void AddSchedule(const QString& domainFolder, const ok::ScheduleSettingFile& schedule);

    // A fresh scheduler object on the data root (as after a start of the program).
    ok::tollwick::CTollwickDlg& Dlg();
    void Restart();

    TestClock clock;
    FakeSchedulerDirectory accounts;  // the scheduler object's account tests
    // When set before Dlg(): the scheduler object tests accounts with it instead.
    ok::tollwick::SchedulerDirectory* realDirectory = nullptr;
    QStringList warnings;  // what the scheduler object wrote to its warning sink

private:
    TempDir m_root;
    FakeTimers m_timers;
    QByteArray m_oldDataDir;
    std::unique_ptr<ok::tollwick::CTollwickDlg> m_dlg;
};

// A schedule of one kind and format, for the whole domain.
ok::ScheduleSettingFile MakeSchedule(const QString& name, const QStringList& entries,
                                     ok::ReportKind kind = ok::ReportKind::NeverExpires,
                                     const QString& dayText = QString());

// A time of day as local time on DATE.
QDateTime At(int year, int month, int day, int hour, int minute);

}  // namespace ok::test
