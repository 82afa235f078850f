/*
 * Sets up a temporary data root for scheduled-report tests, points OSTRIK_DATA_DIR at it and
 * records the mails a run hands over. A test writes domains and then their schedules into the
 * root, and passes Dlg() to the run. Dlg() builds the dialog at first use with pointers to the
 * harness's clock, timers and directory, so setting the clock moves the dialog's time as well.
 * Restart() drops the dialog but keeps the files, and the next Dlg() starts anew from them.
 */
#include "ReportRunHarness.h"

#include "support/TestDomainFolder.h"
#include "platform/Folders.h"

#include <QFile>
#include <gtest/gtest.h>

namespace ok::test {

using namespace ok::tollwick;

bool RecordingMailer::Send(OutgoingMail mail, const MailPlaces& places, QString* error)
{
    Recorded recorded{mail, places, {}};
    // The bytes are read here, during the send, so a test can still look at them after the run has
    // removed its report files.
    for (const QString& path : mail.AllAttachments()) recorded.files << ReadFileBytes(path);
    mails.push_back(recorded);
    // As the dispatcher: a mail not to be tried fails at once, as a refused one.
    const bool tried = mail.notTriedBecause.isEmpty();
    const bool sent = result && tried;
    if (!sent && error) *error = tried ? QStringLiteral("refused by the test") : mail.notTriedBecause;
    // Runs after the outcome is settled and before it is returned, so a test can act in the middle
    // of a send, for example to request a stop.
    if (whileSending) whileSending();
    if (!sent && tried && silent && mail.noAnswerInTime) mail.noAnswerInTime();
    if (!sent && keepsFailedCopy && mail.failedCopyKept) mail.failedCopyKept();
    return sent;
}

ReportRunHarness::ReportRunHarness(const QDateTime& now) : clock(now)
{
    m_oldDataDir = qgetenv("OSTRIK_DATA_DIR");
    qputenv("OSTRIK_DATA_DIR", m_root.Path().toLocal8Bit());
}

ReportRunHarness::~ReportRunHarness()
{
    // The dialog goes first, while the variable still names the data root and the members it
    // points to are alive.
    m_dlg.reset();
    // A null array means the variable was not set before, which differs from set but empty, so it
    // is removed rather than emptied.
    if (m_oldDataDir.isNull())
        qunsetenv("OSTRIK_DATA_DIR");
    else
        qputenv("OSTRIK_DATA_DIR", m_oldDataDir);
}

QString ReportRunHarness::AddDomain(const DomainSetup& setup)
{
    const std::optional<DomainFiles> domain =
        CreateDomain(Root(), {setup.domain, setup.user, setup.password, setup.server});
    // An empty folder name tells the caller that the domain could not be created.
    if (!domain) return {};
    if (setup.withEmail) domain->WriteEmail(setup.email);
    return domain->folder;
}

void ReportRunHarness::AddSchedule(const QString& domainFolder, const ScheduleSettingFile& schedule)
{
    DomainFiles{domainFolder}.WriteSchedule(schedule);
}

CTollwickDlg& ReportRunHarness::Dlg()
{
    if (!m_dlg) {
        TollwickServices services;
        services.clock = &clock;
        services.timers = &m_timers;
        services.directory = realDirectory ? realDirectory : &accounts;
        services.dataRoot = Root();
        services.programFolder = Root();
        services.warn = [this](const QString& line) { warnings << line; };
        m_dlg = std::make_unique<CTollwickDlg>(services);
        m_dlg->OnInitDialog();
    }
    return *m_dlg;
}

void ReportRunHarness::Restart() { m_dlg.reset(); }

ScheduleSettingFile MakeSchedule(const QString& name, const QStringList& entries, ReportKind kind,
                                 const QString& dayText)
{
    ScheduleSettingFile schedule;
    schedule.m_strScheduleName = name;
    schedule.m_strDescription = QStringLiteral("-");
    schedule.Choose(kind, dayText);
    schedule.m_bCSV = true;
    schedule.m_strSubject = QStringLiteral("Report ") + name;
    schedule.m_strRecipients = QStringLiteral("admin@oktest.lan");
    schedule.m_arrEntries = entries;
    schedule.m_ouScope = OuScope::All();
    return schedule;
}

QDateTime At(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

}  // namespace ok::test
