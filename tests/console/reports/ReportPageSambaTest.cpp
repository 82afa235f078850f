// The report pages against the test domain controller and the SMTP server:
// each page lists what the DC says, the report is saved in all three formats
// and mailed in all three, the attachment arriving intact.

#include "ReportPageFixture.h"

#include "tollwick/reports/MimeParts.h"
#include "OstrikKestrana/reports/CAnimation.h"
#include "common/directory/UserRowRules.h"
#include "support/gui/FindChild.h"
#include "support/gui/Screenshots.h"
#include "support/DirectoryTrouble.h"
#include "support/Fixtures.h"
#include "support/TcpProxy.h"
#include "common/directory/UserQuery.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFont>
#include <QScrollBar>
#include <QProcess>
#include <QTimer>
#include <QMap>
#include <QRegularExpression>
#include <QThread>

#include <cstdlib>

namespace ok::test {
namespace {

using ok::console::CReportPage;

constexpr qint64 kDay = 86400;

QString RunTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (exitCode != nullptr) *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The expiry the DC itself computes for DN, in the report's format.
QString ComputedExpiry(const SambaFixture& dc, const QString& dn)
{
    const QString out = RunTool(QStringLiteral("ldapsearch"),
                                {"-LLL", "-x", "-H", dc.ldapsUri, "-D", dc.adminUpn, "-w", dc.adminPassword, "-b", dn,
                                 "-s", "base", "msDS-UserPasswordExpiryTimeComputed"});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("msDS-UserPasswordExpiryTimeComputed: (\\d+)")).match(out);
    if (!match.hasMatch()) return {};
    return ok::FileTimeToZoned(match.captured(1).toLongLong(), QTimeZone())
        .toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
}

class ReportPageSamba : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const SambaFixture& dc = SambaFixture::Get();
        if (!dc.IsUp()) return;
        setenv("LDAPTLS_CACERT", dc.caFile.toLocal8Bit().constData(), 1);
        const QDateTime now = QDateTime::currentDateTime();
        s_tag = QStringLiteral("rp%1").arg(QCoreApplication::applicationPid());
        s_ou = dc.AddOu(dc.baseDn, s_tag);
        auto user = [&](const QString& name, qint64 setSecondsAgo, int uac = 512) {
            TestUser u;
            u.ou = s_ou;
            u.name = s_tag + name;
            u.mail = name == "never" ? QString() : name + "@oktest.lan";
            u.userAccountControl = uac;
            u.pwdLastSet = setSecondsAgo < 0 ? 0 : FileTimeOf(now.addSecs(-setSecondsAgo));
            return u;
        };
        std::vector<TestUser> users{user("soon", 27 * kDay),   user("expired", 33 * kDay),
                                    user("changed", 2 * kDay), user("failed", 10 * kDay),
                                    user("mustchange", -1),    user("never", 5 * kDay, 512 | 0x10000)};
        users[3].badPasswordTime = FileTimeOf(now.addSecs(-kDay));
        s_ready = !s_ou.isEmpty() && dc.AddUsersUnderPso(users, s_tag + "g", s_tag + "pso", 5, 30);
    }

    void SetUp() override
    {
        const SambaFixture& dc = SambaFixture::Get();
        if (!dc.IsUp()) GTEST_SKIP() << "the Samba fixture is not up";
        ASSERT_TRUE(s_ready);
        t.Services().dataRoot = data.Path();
        t.clock.Set(QDateTime::currentDateTime());
        MakeDomain(data.Path(), dc.realm).WriteAccount(dc.adminUser, dc.adminPassword, dc.host);
    }

    std::unique_ptr<CReportPage> GeneratedPage(ok::ReportKind kind)
    {
        auto page = ok::console::MakeReportPage(kind, t.Services());
        const QString realm = SambaFixture::Get().realm;
        t.ScriptActiveDomain([realm] { return realm + QStringLiteral("     "); });
        page->m_strOUs = s_tag;
        page->m_arrOUNames = QStringList{s_tag};
        page->m_arrOUDNs = QStringList{s_ou};
        page->UpdateDataToControls();
        page->OnGenerateReport();
        return page;
    }

    // The domain's mail account on the SMTP fixture: STARTTLS with a login.
    // With ONLY_THE_MAIL_PROGRAM, an account that only the mail program can
    // send through: the server's port without TLS and a user name but no
    // login asked for; the console's own ways never log in without TLS.
    void WriteFixtureMailAccount(const SmtpFixture& smtp, bool onlyTheMailProgram = false)
    {
        EmailSettingFile account;
        account.m_strSmtpServer = smtp.host;
        account.m_strPort = QString::number(onlyTheMailProgram ? smtp.plainPort : smtp.starttlsPort);
        account.m_strAuthentication = onlyTheMailProgram ? QStringLiteral("No") : QStringLiteral("Yes");
        account.m_strUserName = smtp.user;
        account.m_strPassword = smtp.password;
        account.m_strSSL = QStringLiteral("No");
        account.m_strSender = QStringLiteral("reports@oktest.lan");
        const DomainFiles domain = MakeDomain(data.Path(), SambaFixture::Get().realm);
        ASSERT_TRUE(QDir().mkpath(domain.folder + "/EmailSetting"));
        ASSERT_TRUE(domain.WriteEmail(account));
    }

    static QString s_tag;
    static QString s_ou;
    static bool s_ready;
    TempDir data;
    ConsoleTestServices t;
};

QString ReportPageSamba::s_tag;
QString ReportPageSamba::s_ou;
bool ReportPageSamba::s_ready = false;

TEST_F(ReportPageSamba, EveryPageListsWhatTheDomainControllerSays)
{
    const QList<std::pair<ok::ReportKind, QStringList>> expected{
        {ok::ReportKind::SoonToExpire, {"soon"}},
        {ok::ReportKind::Expired, {"expired"}},
        {ok::ReportKind::RecentLogonFailures, {"failed"}},
        {ok::ReportKind::NeverExpires, {"never"}},
        {ok::ReportKind::ChangeAtNextLogon, {"mustchange"}},
        {ok::ReportKind::PasswordChanged, {"changed", "never"}},
    };
    for (const auto& [kind, names] : expected) {
        auto page = GeneratedPage(kind);
        QStringList listed;
        for (int row = 0; row < page->Report().RowCount(); ++row) listed << page->Report().CellText(row, 0);
        QStringList wanted;
        for (const QString& name : names) wanted << s_tag + name;
        listed.sort();
        EXPECT_EQ(listed.join(' ').toStdString(), wanted.join(' ').toStdString()) << page->objectName().toStdString();
        EXPECT_TRUE(t.sink.Shown().isEmpty()) << t.sink.Texts().join("|").toStdString();
    }

    auto soon = GeneratedPage(ok::ReportKind::SoonToExpire);
    ASSERT_EQ(soon->Report().RowCount(), 1);
    const QString dn = soon->Report().CellText(0, 1);
    EXPECT_TRUE(dn.startsWith("CN=" + s_tag + "soon,", Qt::CaseInsensitive)) << dn.toStdString();
    EXPECT_EQ(soon->Report().CellText(0, 4), ComputedExpiry(SambaFixture::Get(), dn));
    EXPECT_EQ(soon->Report().CellText(0, 3), "soon@oktest.lan");

    auto never = GeneratedPage(ok::ReportKind::NeverExpires);
    EXPECT_EQ(never->Report().CellText(0, 2), "mail address not specified !");
    EXPECT_EQ(never->Report().CellText(0, 4), "5");
}

// Generate on a domain whose TLS start is slow: the handshake fails and the
// second look at the server's certificate gets its reply a byte a second; or
// the server answers StartTLS and then drips its handshake. Either waits in
// the query's steps (timers keep firing on the window thread), ends within
// the one deadline (10 s), and the message's second line says why: the
// certificate could not be examined, or the TLS start did not finish in time.
TEST_F(ReportPageSamba, TheWindowKeepsWorkingWhileATlsStartDripsAndTheMessageSaysWhy)
{
    const SambaFixture& dc = SambaFixture::Get();
    struct Case {
        QString scheme;
        int port;
        ProxyFaults faults;
        QString said;
        QString dripping;
    } cases[] = {
        {"ldaps://",
         636,
         {.dripMs = 1000, .faultyFrom = 2, .listenHost = UnnamedLoopbackAddress()},
         "could not be examined",
         "connection 2 drips"},
        {"",
         389,
         {.dripMs = 1000, .dripAfterReplies = 1},
         "did not finish the TLS start in time",
         "connection 1 drips"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said.toStdString());
        t.sink.Clear();
        TcpProxy proxy(dc.host, c.port, c.faults);
        ASSERT_NE(proxy.Port(), 0);
        MakeDomain(data.Path(), dc.realm).WriteAccount(dc.adminUpn, dc.adminPassword, c.scheme + proxy.Address());

        int ticks = 0;
        qint64 longestGap = 0;
        QElapsedTimer gap;
        QTimer timer;
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            longestGap = std::max(longestGap, gap.restart());
        });
        QElapsedTimer spent;
        spent.start();
        gap.start();
        timer.start();
        auto page = GeneratedPage(ok::ReportKind::SoonToExpire);
        timer.stop();

        EXPECT_TRUE(proxy.Log().contains(c.dripping)) << proxy.Log().toStdString();
        EXPECT_LT(spent.elapsed(), 30000);
        // A wait that blocked the window thread would leave one gap as long
        // as the wait itself.
        EXPECT_GT(ticks, 20);
        EXPECT_LT(longestGap, 2000);
        ASSERT_EQ(t.sink.Shown().size(), 1) << t.sink.Texts().join("|").toStdString();
        const QStringList lines = t.sink.Shown().at(0).text.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\" Domain either does not exist or could not be contacted !")))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[1].contains(c.said)) << lines[1].toStdString();
        EXPECT_EQ(page->Report().RowCount(), 0);
    }
}

// From the test proxy's account: the connections it forwarded, and the round
// trips of each: how often the program sent again after it had been
// answered (it waited for the server that often; what it sent together went
// in one). The close at the end comes after the last answer, so it counts;
// an answer to the close (TLS's own) may come or not and counts for nothing.
struct ProxyAccount {
    QList<int> connections;
    QMap<int, int> roundTrips;
};

ProxyAccount ReadProxyAccount(const QString& log)
{
    ProxyAccount account;
    QMap<int, bool> answered;
    static const QRegularExpression kLine(QStringLiteral("^(connection|ask|pass) (\\d+)( forwarded)?$"));
    for (const QString& line : log.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = kLine.match(line.trimmed());
        if (!match.hasMatch()) continue;
        const int number = match.captured(2).toInt();
        if (match.captured(1) == QLatin1String("connection")) {
            if (!match.captured(3).isEmpty()) account.connections << number;
        } else if (match.captured(1) == QLatin1String("pass")) {
            answered[number] = true;
        } else if (answered.value(number)) {
            answered[number] = false;
            ++account.roundTrips[number];
        }
    }
    return account;
}

// The proxy's account once it stopped growing (the programs have closed).
QString SettledLog(TcpProxy& proxy)
{
    QString log = proxy.Log();
    for (int quiet = 0, i = 0; quiet < 5 && i < 100; ++i) {
        QThread::msleep(100);
        const QString more = proxy.Log();
        quiet = more.size() == log.size() ? quiet + 1 : 0;
        log = more;
    }
    return log;
}

TEST_F(ReportPageSamba, OverASlowLinkGenerateUsesOneConnectionAndNoMoreRoundTripsThanLdapsearch)
{
    const SambaFixture& dc = SambaFixture::Get();
    // The rows of a Generate straight to the DC.
    const auto direct = GeneratedPage(ok::ReportKind::PasswordChanged);
    ASSERT_GT(direct->Report().RowCount(), 0);

    // The same through a link that holds every answer back, so what the
    // program sends without waiting travels together.
    TcpProxy proxy(dc.host, 389, {.delayMs = 100, .requestsAtOnce = true, .listenHost = dc.host});
    ASSERT_NE(proxy.Port(), 0);
    // The user name as the first-run page stores it (user@domain): it needs
    // no read of the domain's name before the bind.
    MakeDomain(data.Path(), dc.realm).WriteAccount(dc.adminUpn, dc.adminPassword, proxy.Address());
    const auto slow = GeneratedPage(ok::ReportKind::PasswordChanged);
    EXPECT_TRUE(t.sink.Shown().isEmpty()) << t.sink.Texts().join("|").toStdString();
    ASSERT_EQ(slow->Report().RowCount(), direct->Report().RowCount());
    for (int row = 0; row < direct->Report().RowCount(); ++row) {
        for (int column = 0; column < direct->Report().ColumnCount(); ++column)
            EXPECT_EQ(slow->Report().CellText(row, column), direct->Report().CellText(row, column));
    }

    // The peer: ldapsearch reading the same OU with the same attributes.
    int exitCode = -1;
    QStringList arguments{"-LLL", "-ZZ", "-x", "-H", "ldap://" + proxy.Address(), "-D", dc.adminUpn, "-w"};
    arguments << dc.adminPassword << "-E"
              << "pr=1000/noprompt"
              << "-b" << s_ou << "-s"
              << "one";
    arguments << QString::fromLatin1(ok::kUserFilter) << "name"
              << "msDS-ResultantPSO"
              << "distinguishedName";
    arguments << "pwdLastSet"
              << "userAccountControl"
              << "badPasswordTime"
              << "mail";
    RunTool(QStringLiteral("ldapsearch"), arguments, &exitCode);
    ASSERT_EQ(exitCode, 0);
    const QString log = SettledLog(proxy);
    const ProxyAccount account = ReadProxyAccount(log);

    // One connection for the account test and the query, then ldapsearch's;
    // one bind, so no second StartTLS and handshake. The read of the root DSE
    // (the domain's name), the policy reads and the search travel together
    // after the bind: no more waits than ldapsearch's.
    ASSERT_EQ(account.connections, QList<int>({1, 2})) << log.toStdString();
    EXPECT_LE(account.roundTrips.value(1), account.roundTrips.value(2)) << log.toStdString();
    EXPECT_GE(account.roundTrips.value(2), 4) << log.toStdString();
}

TEST_F(ReportPageSamba, SavedFilesInAllThreeFormats)
{
    auto page = GeneratedPage(ok::ReportKind::PasswordChanged);
    ASSERT_EQ(page->Report().RowCount(), 2);
    TempDir out;
    for (const QString name : {"r.pdf", "r.csv", "r.html"}) {
        const QString path = out.FilePath(name);
        t.runner.Answer([path](QDialog& dialog) {
            dynamic_cast<QFileDialog&>(dialog).selectFile(path);
            return int(QDialog::Accepted);
        });
        t.runner.Answer([](QDialog& dialog) { return dialog.exec(); });
        page->OnLinkClicked(CReportPage::kSaveLinkId);
    }
    EXPECT_EQ(t.sink.Texts(), QStringList(3, "Report saved successfully."));

    int exitCode = -1;
    RunTool(QStringLiteral("qpdf"), {"--check", out.FilePath("r.pdf")}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    const QString pdfText = RunTool(QStringLiteral("pdftotext"), {out.FilePath("r.pdf"), "-"});
    const QString csv = Utf16FileText(ReadFileBytes(out.FilePath("r.csv")));
    const QString html = Utf16FileText(ReadFileBytes(out.FilePath("r.html")));
    for (const QString& text : {pdfText, csv, html}) {
        EXPECT_TRUE(text.contains("Password Change Users Report"));
        EXPECT_TRUE(text.contains(s_tag + "changed")) << text.left(400).toStdString();
        EXPECT_TRUE(text.contains(s_tag + "never"));
    }
    EXPECT_TRUE(csv.contains("\nSelected OUs :\t" + s_tag + "\nSelected Days :\t7 Days\n\n"));
}

TEST_F(ReportPageSamba, MailedInEachFormatTheAttachmentArrivesIntact)
{
    const SmtpFixture& smtp = SmtpFixture::Get();
    if (!smtp.IsUp()) GTEST_SKIP() << "the SMTP fixture is not up";
    setenv("OSTRIK_SMTP_CA_FILE", smtp.caFile.toLocal8Bit().constData(), 1);
    WriteFixtureMailAccount(smtp);

    auto page = GeneratedPage(ok::ReportKind::SoonToExpire);
    ASSERT_EQ(page->Report().RowCount(), 1);
    for (const QString format : {"CSV", "HTML", "PDF"}) {
        const QString to = s_tag + format.toLower() + "@oktest.lan";
        const QString cc = s_tag + format.toLower() + "-cc@oktest.lan";
        page->m_strMailFormat = format;
        t.sink.Clear();
        t.runner.Answer([](QDialog& dialog) { return dialog.exec(); });
        page->MailReport(QString(), to + ";" + cc);
        EXPECT_EQ(t.sink.Texts(), QStringList{"Report send successfully."});
        EXPECT_EQ(t.sink.Shown().value(0).kind, ok::console::MessageKind::Exclamation);

        const StoredMails mails = smtp.WaitForMessages(1, 30000, to);
        ASSERT_TRUE(mails) << format.toStdString();
        EXPECT_TRUE(mails.front().rcptTos.contains(cc));
        EXPECT_TRUE(mails.front().raw.contains(("\r\nCc: " + cc).toUtf8())) << mails.front().raw.left(600).data();
        const ParsedMail mail = ParseMail(mails.front().raw);
        EXPECT_EQ(mail.subject, "Soon To Expire Users Report");
        ASSERT_EQ(mail.attachments.size(), 1);
        EXPECT_EQ(mail.attachments.at(0).fileName, "Soon To Expire Users Report." + format.toLower());

        ok::ConsoleReportRequest request;
        request.kind = ok::ReportKind::SoonToExpire;
        request.use = ok::ReportFileUse::Mailed;
        request.timeStamp = ok::FormatReportTime(t.clock.Now());
        request.domain = SambaFixture::Get().realm;
        request.reportOUs = s_tag;
        request.reportDays = QStringLiteral("7 Days");
        const QByteArray content = mail.attachments.at(0).content;
        if (format == "PDF") {
            TempDir pdf;
            ASSERT_TRUE(WriteFileBytes(pdf.FilePath("m.pdf"), content));
            int exitCode = -1;
            RunTool(QStringLiteral("qpdf"), {"--check", pdf.FilePath("m.pdf")}, &exitCode);
            EXPECT_EQ(exitCode, 0);
        } else {
            const QString text = format == "CSV" ? ok::ComposeConsoleCsv(request, page->Report())
                                                 : ok::ComposeConsoleHtml(request, page->Report());
            EXPECT_EQ(content, QByteArray("\xff\xfe", 2) + Utf16LeBytes(text));
        }
        // The attachment and its private folder are gone.
        EXPECT_FALSE(page->m_strMailAttachment.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(page->m_strMailAttachment).path()));
    }
}

// The mail program, the last way, mails the report from the page's private
// folder, the one folder it is handed for the mail's file.
TEST_F(ReportPageSamba, TheMailProgramMailsTheReportFromThePagesPrivateFolder)
{
    const SmtpFixture& smtp = SmtpFixture::Get();
    if (!smtp.IsUp()) GTEST_SKIP() << "the SMTP fixture is not up";
    setenv("OSTRIK_SMTP_CA_FILE", smtp.caFile.toLocal8Bit().constData(), 1);
    WriteFixtureMailAccount(smtp, true);

    auto page = GeneratedPage(ok::ReportKind::SoonToExpire);
    ASSERT_EQ(page->Report().RowCount(), 1);
    const QString to = s_tag + "program@oktest.lan";
    page->m_strMailFormat = "CSV";
    t.sink.Clear();
    page->MailReport(QString(), to);
    EXPECT_EQ(t.sink.Texts(), QStringList{"Report send successfully."});
    const StoredMails mails = smtp.WaitForMessages(1, 30000, to);
    ASSERT_TRUE(mails);
    EXPECT_FALSE(mails.front().tls);
    EXPECT_TRUE(mails.front().authUser.isEmpty());
    const ParsedMail mail = ParseMail(mails.front().raw);
    ASSERT_EQ(mail.attachments.size(), 1);
    EXPECT_EQ(mail.attachments.at(0).fileName, "Soon To Expire Users Report.csv");
}

// A mail server whose certificate this machine does not trust (no CA file
// given): the message keeps the send's reason first and says on its second
// line that the certificate is not trusted and how to mend that.
TEST_F(ReportPageSamba, AnUntrustedMailServerIsSaidOnTheMessagesSecondLine)
{
    const SmtpFixture& smtp = SmtpFixture::Get();
    if (!smtp.IsUp()) GTEST_SKIP() << "the SMTP fixture is not up";
    unsetenv("OSTRIK_SMTP_CA_FILE");
    WriteFixtureMailAccount(smtp);
    auto page = GeneratedPage(ok::ReportKind::SoonToExpire);
    ASSERT_EQ(page->Report().RowCount(), 1);
    page->m_strMailFormat = QStringLiteral("CSV");
    t.sink.Clear();
    t.runner.Answer([](QDialog& dialog) { return dialog.exec(); });
    const QString to = s_tag + "untrusted@oktest.lan";
    page->MailReport(QString(), to);
    ASSERT_EQ(t.sink.Shown().size(), 1);
    EXPECT_EQ(t.sink.Shown()[0].kind, ok::console::MessageKind::Exclamation);
    const QStringList lines = t.sink.Shown()[0].text.split('\n');
    ASSERT_EQ(lines.size(), 2) << t.sink.Shown()[0].text.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Sending through smtp://%1:%2 failed: SSL certificate problem")
                                        .arg(smtp.host)
                                        .arg(smtp.starttlsPort)))
        << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains("server reply")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("The mail server's certificate is not trusted")) << lines[1].toStdString();
    EXPECT_TRUE(smtp.Messages(to).empty());
}

// PNGs of each page after Generate, a narrow scrolled page and the wait
// dialog, for people to look at; nothing is asserted about pixels.
TEST_F(ReportPageSamba, Screenshots)
{
    ok::test::UseConsoleFonts();
    for (ok::ReportKind kind : ok::console::ReportPagesInContainerOrder()) {
        auto page = GeneratedPage(kind);
        page->resize(1000, 520);
        ok::test::Screenshot(*page, QStringLiteral("report-page-%1-%2")
                                        .arg(page->Description().pageIndex, 2, 10, QLatin1Char('0'))
                                        .arg(page->objectName()));
        if (kind == ok::ReportKind::SoonToExpire) {
            page->resize(640, 520);
            FindChildOrFail<QScrollBar>(page.get(), "hScroll")->setValue(1);
            ok::test::Screenshot(*page, QStringLiteral("report-page-01-narrow-scrolled"));
        }
    }
    ok::console::CAnimation wait(QString::fromUtf8(OK_PROGRAM_FOLDER));
    ok::test::Screenshot(wait, QStringLiteral("report-wait-dialog"));
}

}  // namespace
}  // namespace ok::test
