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

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFont>
#include <QScrollBar>
#include <QProcess>
#include <QTimer>
#include <QRegularExpression>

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

// Generate on a domain whose TLS handshake fails, where the second look at
// the server's certificate gets its reply a byte a second: the look waits in
// the query's steps (timers keep firing on the window thread), ends within
// its deadline, and the message says the certificate could not be examined.
TEST_F(ReportPageSamba, TheWindowKeepsWorkingWhileAFailedHandshakesCertificateIsLookedAt)
{
    const SambaFixture& dc = SambaFixture::Get();
    TcpProxy proxy(dc.host, 636, {.dripMs = 1000, .faultyFrom = 2, .listenHost = UnnamedLoopbackAddress()});
    ASSERT_NE(proxy.Port(), 0);
    MakeDomain(data.Path(), dc.realm)
        .WriteAccount(dc.adminUser, dc.adminPassword, QStringLiteral("ldaps://") + proxy.Address());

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

    EXPECT_TRUE(proxy.Log().contains(QStringLiteral("connection 2 drips"))) << proxy.Log().toStdString();
    EXPECT_LT(spent.elapsed(), 30000);
    // A look that blocked the window thread would leave one gap as long as
    // the look itself.
    EXPECT_GT(ticks, 20);
    EXPECT_LT(longestGap, 2000);
    ASSERT_EQ(t.sink.Shown().size(), 1) << t.sink.Texts().join("|").toStdString();
    const QStringList lines = t.sink.Shown().at(0).text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\" Domain either does not exist or could not be contacted !")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("could not be examined"))) << lines[1].toStdString();
    EXPECT_EQ(page->Report().RowCount(), 0);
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
    EmailSettingFile account;
    account.m_strSmtpServer = smtp.host;
    account.m_strPort = QString::number(smtp.starttlsPort);
    account.m_strAuthentication = QStringLiteral("Yes");
    account.m_strUserName = smtp.user;
    account.m_strPassword = smtp.password;
    account.m_strSSL = QStringLiteral("No");
    account.m_strSender = QStringLiteral("reports@oktest.lan");
    const DomainFiles domain = MakeDomain(data.Path(), SambaFixture::Get().realm);
    ASSERT_TRUE(QDir().mkpath(domain.folder + "/EmailSetting"));
    ASSERT_TRUE(domain.WriteEmail(account));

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
