// Peak memory of one daily alert run over N synthetic users: every user's
// password expires within the report's 14 days, so each is a row of the
// administrators' report, gets a reminder and is a row of the status mail.
// The run is the scheduler's own (DailyAlertRun, DispatchMail, the SMTP core)
// against a local SMTP server; only the directory is replaced by users made
// here. Prints the peak resident memory before and after the run.
//   alert_run_memory_bench <port> <n>
// The login comes from OK_BENCH_SMTP_USER and OK_BENCH_SMTP_PASSWORD, the
// server's CA from OSTRIK_SMTP_CA_FILE.
#include "Tollwick/DailyAlertRun.h"
#include "Tollwick/TimerSeam.h"
#include "Tollwick/TollwickDlg.h"
#include "common/directory/UserRowRules.h"
#include "common/domaintree/DomainSettingsTree.h"
#include "common/settingsfiles/AdsSettingFile.h"
#include "common/settingsfiles/EmailSettingFile.h"
#include "common/settingsfiles/NotificationFile.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/LargeBlocks.h"
#include "platform/TimeTexts.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

using namespace ok;
using namespace ok::tollwick;

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The users a query of a large OU would give.
class SyntheticDirectory final : public SchedulerDirectory {
public:
    SyntheticDirectory(int n, const QDateTime& now) : m_n(n), m_now(now) {}
    AccountTestResult TestAccount(const DomainConnectionSettings&, BindFailure* failure) override
    {
        if (failure) *failure = {};
        return AccountTestResult::Ok;
    }
    bool QueryUsers(const DomainConnectionSettings&, const std::optional<QStringList>&,
                    stDomainUsersResult* result) override
    {
        result->m_lstUsers.reserve(m_n);
        // The times in the form the directory query gives them: local, with
        // the offset of their moment, the zone data looked at once a query.
        RefreshLocalTimeZone();
        const QDateTime now = InRecordZone(m_now, QTimeZone());
        for (int i = 0; i < m_n; ++i) {
            CSelDomainUsersInfo u;
            u.m_strName = QStringLiteral("user%1").arg(i, 6, 10, QLatin1Char('0'));
            u.m_strDN = QStringLiteral("CN=%1,OU=Staff,OU=Head Office,DC=oktest,DC=lan").arg(u.m_strName);
            u.m_strMail = u.m_strName + QStringLiteral("@oktest.lan");
            u.m_tPasswordExpiry = InRecordZone(now.addSecs(3600 + (i % 13) * 86400), QTimeZone());
            u.m_tPasswordLastSet = InRecordZone(u.m_tPasswordExpiry.addDays(-42), QTimeZone());
            u.m_strPasswordExpiry = FormatDirectoryTime(u.m_tPasswordExpiry);
            u.m_strPasswordLastSet = FormatDirectoryTime(u.m_tPasswordLastSet);
            u.m_nDaysSinceSet = int(u.m_tPasswordLastSet.daysTo(now));
            result->m_lstUsers.append(std::move(u));
        }
        return true;
    }

private:
    int m_n;
    QDateTime m_now;
};

class NoTimers final : public TimerSeam {
public:
    void StartTimer(int, int) override {}
    void KillTimer(int) override {}
};

}  // namespace

int main(int argc, char** argv)
{
    ReturnLargeBlocksToTheSystem();  // as the scheduler does
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <port> <n>\n", argv[0]);
        return 2;
    }
    const QString port = QString::fromLocal8Bit(argv[1]);
    const int n = std::atoi(argv[2]);
    QTemporaryDir root;
    qputenv("OSTRIK_DATA_DIR", root.path().toLocal8Bit());

    // The address of the benchmark's SMTP server (bench_server.sh): the run's own.
    const QString host = qEnvironmentVariable("OK_BENCH_SMTP_HOST", QStringLiteral("127.0.0.1"));
    const DomainConnectionSettings account{QStringLiteral("oktest.lan"), QStringLiteral("bench"),
                                           QStringLiteral("unused"), host};
    if (CreateDomainSettingsTree(root.path(), account).result != CreateDomainResult::Created) {
        std::fprintf(stderr, "the domain's settings could not be written\n");
        return 1;
    }
    const QString domainFolder = DomainSettingsFolder(root.path(), account.domain);
    const EmailSettingFile email{host,
                                 port,
                                 QStringLiteral("Yes"),
                                 qEnvironmentVariable("OK_BENCH_SMTP_USER"),
                                 qEnvironmentVariable("OK_BENCH_SMTP_PASSWORD"),
                                 QStringLiteral("No"),
                                 QStringLiteral("tollwick@oktest.lan")};
    if (!WriteEmailSettingFile(EmailSettingFilePath(domainFolder), email)) {
        std::fprintf(stderr, "the e-mail account could not be written\n");
        return 1;
    }

    const SystemClock clock;
    SyntheticDirectory directory(n, clock.Now());
    DispatchingMailSender mailer;
    DailyAlertRun run(clock, directory, mailer);
    NoTimers timers;
    TollwickServices services;
    services.clock = &clock;
    services.timers = &timers;
    services.directory = &directory;
    services.dataRoot = root.path();
    services.programFolder = root.path();
    services.warn = [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); };
    CTollwickDlg dlg(services);
    dlg.OnInitDialog();

    NotificationFile settings;
    settings.m_strCustomDays = QStringLiteral("14");
    settings.m_ouScope = OuScope::All();
    settings.m_strTemplateName = QStringLiteral("SampleTemplate1");
    settings.m_strAdminAddresses = QStringLiteral("admins@oktest.lan");
    settings.m_strUserText = QStringLiteral("Call the desk.");
    settings.m_strNotifyUsers = QStringLiteral("Yes");
    settings.m_strNotifyAdmin = QStringLiteral("Yes");
    settings.m_strRuleType = QStringLiteral("0");
    settings.m_strEveryDayDays = QStringLiteral("14");
    // The connection settings as the visit hands them over: as stored.
    const std::optional<DomainConnectionSettings> stored = ReadAdsSettingFile(AdsSettingFilePath(domainFolder));
    if (!stored) {
        std::fprintf(stderr, "the connection settings could not be read\n");
        return 1;
    }
    const DomainAlert alert{QFileInfo(domainFolder).fileName(), *stored, settings};

    const long before = PeakKilobytes();
    const int result = run.RunAlert(dlg, alert);
    const long after = PeakKilobytes();
    std::printf("users %d peak_kb_before %ld peak_kb %ld result %d\n", n, before, after, result);
    return result == kAlertRunDone ? 0 : 1;
}
