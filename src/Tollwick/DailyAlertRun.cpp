#include "Tollwick/DailyAlertRun.h"

#include "Tollwick/MailLedger.h"
#include "Tollwick/ReportGrids.h"
#include "Tollwick/RunContext.h"
#include "common/directory/UserRowRules.h"
#include "common/mail/MailMessage.h"
#include "common/mail/SmtpCore.h"
#include "common/reportdocs/ReportMaker.h"
#include "common/reportdocs/Utf8TextOut.h"
#include "common/mail/MailAccount.h"
#include "common/settingsfiles/EmailAddressRule.h"
#include "common/settingsfiles/EmailSettingFile.h"
#include "common/settingsfiles/TemplateSettingFile.h"
#include "platform/DecimalText.h"
#include "platform/Folders.h"
#include "platform/TimeTexts.h"

#include <functional>
#include <utility>
#include <variant>

namespace ok::tollwick {

namespace {

const QString kSendOk = QStringLiteral(" Send successfully !");
const QString kSendFailed = QStringLiteral(" Send failed !");
const QString kNoAddress = QStringLiteral(" Email address not specified !");
const QString kNoUsers = QStringLiteral("No users  found  in given criteria.");
const QString kNotificationKind = QStringLiteral("Notification");
const QString kReminderKind = QStringLiteral("Users");
const QString kStatusKind = QStringLiteral("Users mail Status");

// Earlier: the ledger holds the mail from earlier today; not sent again.
enum class MailOutcome { NotDue, Sent, Earlier, Failed, NoColumns, NoAddress };

// What the run's mails did, for its one "info:" line and its warning.
struct SendTally {
    int attempted = 0;  // handed to the sender in this run (those not tried included)
    int accepted = 0;   // of those, accepted
    int earlier = 0;    // not sent again: the ledger holds them from earlier today
    QString firstError;
    QString silenceError;   // the failure of the mail the server did not answer in time
    int remindersSent = 0;  // in this run
    int remindersFailed = 0;
    int remindersEarlier = 0;      // held back by the ledger
    int remindersUnaddressed = 0;  // no usable address: nothing sent
    MailOutcome report = MailOutcome::NotDue;
    MailOutcome status = MailOutcome::NotDue;

    static QString Said(MailOutcome outcome)
    {
        switch (outcome) {
            case MailOutcome::Sent: return QStringLiteral("sent");
            case MailOutcome::Earlier: return QStringLiteral("sent earlier today, not again");
            case MailOutcome::Failed: return QStringLiteral("not accepted");
            case MailOutcome::NoColumns: return QStringLiteral("not sent (no known column)");
            case MailOutcome::NoAddress: return QStringLiteral("not sent (no administrator address)");
            case MailOutcome::NotDue: break;
        }
        return QStringLiteral("not due");
    }
    QString Summary() const
    {
        QString text = QStringLiteral("%1 reminders sent, %2 failed").arg(remindersSent).arg(remindersFailed);
        if (remindersUnaddressed > 0) text += QStringLiteral(", %1 without a usable address").arg(remindersUnaddressed);
        if (remindersEarlier > 0)
            text += QStringLiteral(", %1 sent earlier today and not sent again").arg(remindersEarlier);
        return text + QStringLiteral("; administrators' report %1; status mail %2").arg(Said(report), Said(status));
    }
};

QString MakerAnchor()
{
    return QStringLiteral("<a href =\"") + MakerWebAddress() + QStringLiteral("\">") + MakerWebAddressWithoutScheme() +
           QStringLiteral("</a>");
}

QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// HEADER followed by GRID's HTML table and TAIL, composed straight into the
// UTF-8 bytes the mail carries: a table of thousands of rows is never held as
// UTF-16 text as well, and the mail's header can go in front of it in place.
QByteArray HeaderAndTable(const QString& header, const ReportTable& grid, QStringView tail = {})
{
    Utf8TextOut out(mail::kRoomForMailHeader);
    out << header;
    AppendReportTableHtml(out, grid);
    out << tail;
    return out.TakeBytes();
}

std::optional<AlertColumnKey> KeyOf(const QString& text)
{
    for (const AlertColumn& column : AlertColumns())
        if (column.editorKey.compare(text, Qt::CaseInsensitive) == 0) return column.key;
    return std::nullopt;
}

QString AdminCell(AlertColumnKey key, const CSelDomainUsersInfo& user, const QDateTime& now)
{
    switch (key) {
        case AlertColumnKey::UserName: return user.m_strName;
        case AlertColumnKey::DistinguishedName: return user.m_strDN;
        case AlertColumnKey::Mail: return user.m_strMail.isEmpty() ? MissingMailText() : user.m_strMail;
        case AlertColumnKey::PasswordLastSet: return user.m_strPasswordLastSet;
        case AlertColumnKey::PasswordExpiryDate: return user.m_strPasswordExpiry;
        case AlertColumnKey::PasswordExpiredInDays: return RemainingTimeText(now, user.m_tPasswordExpiry);
    }
    return {};
}

}  // namespace

// --- rules and texts -------------------------------------------------------

bool SetAlertColumns(ReportTable& grid, const QString& columnLine, QStringList* keys)
{
    grid.RemoveAllColumns();
    bool any = false;
    for (const ColumnLineKey& key : ParseColumnLine(columnLine)) {
        grid.AddColumn(AlertColumnInfo(key.key).columnTitle, 100);
        if (keys) keys->append(key.text);
        any = true;
    }
    return any;
}

QString RemainingTimeText(const QDateTime& now, const QDateTime& expiry)
{
    const qint64 d = now.secsTo(expiry);
    const qint64 days = d / 86400;
    const qint64 hours = d / 3600 - 24 * days;
    return QString::number(days) + QStringLiteral(" days and ") + QString::number(hours) + QStringLiteral(" hours");
}

bool ExpiresWithinDays(const CSelDomainUsersInfo& user, int days, const ok::Clock& clock)
{
    if (user.m_strPasswordExpiry.isEmpty() || user.m_strPasswordExpiry == NeverExpiredText()) return false;
    if (!user.m_tPasswordExpiry.isValid()) return false;
    return IsBeforeDaysAhead(days, user.m_tPasswordExpiry, &clock) == 1 &&
           CompareWholeSeconds(user.m_tPasswordExpiry, clock.Now()) > 0;
}

QList<int> ReminderDayCounts(const CSelDomainUsersInfo& user, const NotificationFile& settings, const ok::Clock& clock)
{
    QList<int> counts;
    const auto exactDay = [&](const QString& text) {
        const int n = ReadDecimalInt(text);
        if (!ExpiresWithinDays(user, n, clock)) return;
        const qint64 wholeDays = clock.Now().secsTo(user.m_tPasswordExpiry) / 86400;
        if (wholeDays == qint64(n) - 1) counts << n;
    };
    const QString& rule = settings.m_strRuleType;
    if (rule == QLatin1String("0")) {
        const int n = ReadDecimalInt(settings.m_strEveryDayDays);
        if (ExpiresWithinDays(user, n, clock)) counts << n;
    } else if (rule == QLatin1String("1")) {
        exactDay(settings.m_strFirstDays);
        exactDay(settings.m_strSecondDays);
        exactDay(settings.m_strLastDays);
    } else if (rule == QLatin1String("2")) {
        exactDay(settings.m_strOnlyWhenDays);
    }
    return counts;
}

QString AlertReportHeader(const QString& domainFolder, const QString& ouText, const QString& dayText,
                          const QString& stamp)
{
    return QStringLiteral("<b>Ostrik Kestrana : ") + MakerAnchor() +
           QStringLiteral("<br>Alert : Soon to Expire Users Report<br>Domain Name : ") +
           EscapeAngleBrackets(domainFolder) + QStringLiteral("<br>Selected OUs: ") + EscapeAngleBrackets(ouText) +
           QStringLiteral("<br>Selected Days: ") + EscapeAngleBrackets(dayText) + QStringLiteral("<br>Generated on: ") +
           stamp + QStringLiteral("</b><br><br>");
}

QString MailStatusHeader(const QString& domainFolder, const QString& ouText, const QString& stamp)
{
    return QStringLiteral("<b>Ostrik Kestrana : ") + MakerAnchor() +
           QStringLiteral("<br>Notify Users Mail Status Report<br>Domain Name : ") + EscapeAngleBrackets(domainFolder) +
           QStringLiteral("<br>Selected OUs: ") + EscapeAngleBrackets(ouText) + QStringLiteral("<br>Generated on: ") +
           stamp + QStringLiteral("</b><br><br>");
}

QString ReminderBody(const QString& userName, const QString& remaining, const QString& userText)
{
    const QString name = EscapeAngleBrackets(userName);
    // The user text is the administrator's own HTML (line breaks stored as "<br>").
    return QStringLiteral("Hi ") + name + QStringLiteral("<br><br>") +
           QStringLiteral("Your password for account '<b>") + name + QStringLiteral("</b>' ") +
           QStringLiteral("will expire in <b>") + remaining + QStringLiteral("</b>.") +
           QStringLiteral("Please change the password as soon as possible to prevent further logon problem .<br><br>") +
           userText;
}

// --- the run ---------------------------------------------------------------

DailyAlertRun::DailyAlertRun(const ok::Clock& clock, SchedulerDirectory& directory, MailSender& mailer)
    : m_clock(clock), m_directory(directory), m_mailer(mailer)
{
    m_gridMailStatus.SetColumns(MailStatusGridColumns());
}

int DailyAlertRun::RunAlert(RunContext& context, const DomainAlert& alert)
{
    const QString& F = alert.domainFolder;
    if (!IsSafePathComponent(F)) return kAlertRunFailed;
    const SchedulerPlaces& places = context.Places();
    const QString domainFolder = JoinPath(places.infoFolder, F);
    const NotificationFile& settings = alert.settings;
    // The run's times are local with the offset of their moment, from the
    // zone data read once here: comparing them for thousands of users and
    // mails never looks at the zone file again.
    RefreshLocalTimeZone();
    const OffsetClock clock(m_clock);

    // 1-2. The connection settings and the account, as the visit read and tested them.
    const DomainConnectionSettings& account = alert.account;
    // The domain's name becomes the archive folder: it must be one safe component.
    if (!IsSafePathComponent(account.domain)) {
        context.WarnOnce(F, WarningKind::AlertRunFailed,
                         QStringLiteral("domain %1, alert: the domain name %2 of the connection settings cannot name "
                                        "an archive folder; nothing was sent")
                             .arg(Quoted(F), Quoted(account.domain)));
        return kAlertRunFailed;
    }

    // 3. The archive root.
    const QString archiveRoot = JoinPath({places.dataRoot, QStringLiteral("AlertDatafiles"), account.domain});
    MakeOwnerOnlyFolder(archiveRoot);
    const MailPlaces mailPlaces{places.testBaseFolder, archiveRoot};

    // 4. Days, day text, OU text.
    const int days = ReadDecimalInt(settings.m_strCustomDays);
    const QString dayText = settings.m_strCustomDays + QStringLiteral(" Days");
    const OuScope& scope = settings.m_ouScope;
    const QString ouText = scope.m_bSelected ? scope.m_arrOUNames.join(QLatin1Char(';')) : QStringLiteral("All");

    // 5. The users. A failed or cut-short query must not read as "nobody
    // expires": nothing is sent and the run is retried.
    stDomainUsersResult result;
    const bool queried =
        m_directory.QueryUsers(account, scope.m_bSelected ? std::optional(scope.m_arrOUDNs) : std::nullopt, &result);
    if (!queried) {
        context.WarnOnce(F, WarningKind::FailedQuery,
                         QStringLiteral("domain %1, alert: the user query failed or was cut short; nothing was sent, "
                                        "the alert runs again at the next visit")
                             .arg(Quoted(F)));
        return kAlertRunFailed;
    }
    // Chosen OUs renamed or deleted since were passed over: said, or the
    // alert would go on reminding fewer users (or nobody) in silence.
    if (scope.m_bSelected)
        WarnSelectedOusGone(context, F, QStringLiteral("alert"), scope.m_arrOUNames, scope.m_arrOUDNs,
                            result.m_arrGoneOUDNs, QStringLiteral("the alert finds nobody to remind"),
                            ChooseAlertOusAgain());
    const QList<CSelDomainUsersInfo>& users = result.m_lstUsers;

    // 6. The column template.
    QString columnLine;
    if (const QString path = TemplateFilePath(domainFolder, settings.m_strTemplateName); !path.isEmpty())
        if (const std::optional<TemplateSettingFile> tmpl = ReadTemplateSettingFile(path))
            columnLine = tmpl->m_strColumnLine;

    // 7. The mail account.
    const std::optional<mail::MailAccount> email =
        mail::ReadMailAccount(EmailSettingFilePath(domainFolder), mail::MailAccountReading::Scheduler);
    // The run goes on (the administrators' grid is still made), but what it
    // would mail is lost: the journal must say so, not just "not due".
    if (!email &&
        (settings.m_strNotifyAdmin == QLatin1String("Yes") || settings.m_strNotifyUsers == QLatin1String("Yes")))
        WarnNoMailAccount(context, F);
    const auto mailOf = [&](std::variant<QString, QByteArray> body, QString subject, QString to, QString kind) {
        OutgoingMail m;
        m.account = *email;
        if (QString* text = std::get_if<QString>(&body))
            m.body = std::move(*text);
        else
            m.bodyUtf8 = std::get<QByteArray>(std::move(body));
        m.subject = std::move(subject);
        m.to = std::move(to);
        m.kind = std::move(kind);
        return m;
    };

    // The mails the server accepted today: a run started again after a kill
    // sends none of them twice.
    // The mails go out all the same. What a restart would do is said: the
    // alert log records the run only at its end, and when it cannot either
    // (a full disk), a restart later today runs the whole alert again.
    const QString restart = QStringLiteral("a restart today before the alert log records the run sends again");
    const QString freeTheSpace = FreeTheSpaceBeforeARestart();
    MailLedger ledger(places.dataRoot, F, clock.Now().date());
    if (!ledger.IsOpen())
        context.WarnOnce(F, WarningKind::MailLedgerNotWritten,
                         QStringLiteral("domain %1, alert: %2; the mails go out, but none is recorded: %3 every one "
                                        "of them, %4")
                             .arg(Quoted(F), ledger.Error(), restart, freeTheSpace));
    SendTally tally;
    // A ledger that was opened but cannot take an entry is said once: a
    // restart may then send that mail (or keep its failed copy) again. (One
    // that had to be closed for it is said all the same.)
    const bool ledgerOpened = ledger.IsOpen();
    const auto entered = [&](bool written) {
        if (!written && ledgerOpened)
            context.WarnOnce(F, WarningKind::MailLedgerNotWritten,
                             QStringLiteral("domain %1, alert: %2; the mails go out, but %3 every mail the ledger "
                                            "could not record, %4")
                                 .arg(Quoted(F), ledger.Error(), restart, freeTheSpace));
    };
    // Once one mail has failed every way because the server did not answer
    // in time, the run's other mails wait for the next try.
    SilentMailServers silent;
    // Sends MAIL unless the ledger holds it.
    const auto dispatch = [&](OutgoingMail mail, const LedgerKey& key) {
        if (ledger.WasSent(key)) {
            ++tally.earlier;
            return MailOutcome::Earlier;
        }
        const bool keepsCopies = mail.kind != kReminderKind;
        mail.keepFailedCopy = !ledger.FailedCopyKept(key);
        const bool keepFailedCopy = mail.keepFailedCopy;
        ++tally.attempted;
        // Entered as soon as the server has taken the mail; a sender that
        // does not call back has it entered when it returns.
        bool recorded = false;
        const auto enter = [&] {
            if (!std::exchange(recorded, true)) entered(ledger.RecordSent(key));
        };
        mail.accepted = enter;
        // Entered only once the copy is really written: a copy that could
        // not be kept leaves the next failure of the day to keep one.
        if (keepsCopies && keepFailedCopy) mail.failedCopyKept = [&] { entered(ledger.RecordFailedCopy(key)); };
        mail.copyNotKept = [&context, &F, kind = mail.kind](const QString& why) {
            WarnCopyNotKept(context, F, QStringLiteral("alert"), kind, why);
        };
        bool silenced = false;
        silent.Prepare(mail, &silenced);
        QString error;
        if (m_mailer.Send(std::move(mail), mailPlaces, &error)) {
            ++tally.accepted;
            enter();
            return MailOutcome::Sent;
        }
        if (tally.firstError.isEmpty()) tally.firstError = error;
        if (silenced) tally.silenceError = error;
        return MailOutcome::Failed;
    };

    // 8. The time stamp of the run.
    const QString stamp = FormatReportStamp(clock.Now());

    // Every mail of the run goes through the one account: they share one SMTP connection.
    const mail::SmtpConnectionReuse oneConnection;

    // 9. The administrators' report (grid 1234577).
    ReportTable& adminGrid = m_gridAdminAlert;
    ReportTable& statusGrid = m_gridMailStatus;
    QStringList keyTexts;
    const bool reportDue = settings.m_strNotifyAdmin == QLatin1String("Yes") && email;
    // An empty list of administrators is the settings' to mend, not the mail server's fault.
    const bool adminsNamed = !mail::SplitAddressList(settings.m_strAdminAddresses).isEmpty();
    bool adminsMissed = false;
    const auto toAdmins = [&](const std::function<MailOutcome()>& send) {
        if (adminsNamed) return send();
        adminsMissed = true;
        return MailOutcome::NoAddress;
    };
    if (!SetAlertColumns(adminGrid, columnLine, &keyTexts)) {
        if (reportDue) {
            tally.report = MailOutcome::NoColumns;
            context.WarnOnce(F, WarningKind::NoReportColumns,
                             QStringLiteral("domain %1, alert: the column template %2 is missing or names no column "
                                            "the report knows; the administrators' report is not sent")
                                 .arg(Quoted(F), Quoted(settings.m_strTemplateName)));
        }
    } else {
        QList<AlertColumnKey> keys;
        for (const QString& text : keyTexts)
            if (const auto key = KeyOf(text)) keys << *key;
        adminGrid.RemoveAllRows();
        for (const CSelDomainUsersInfo& user : users) {
            if (!ExpiresWithinDays(user, days, clock)) continue;
            const QDateTime now = clock.Now();
            QList<ReportCell> cells;
            cells.reserve(keys.size());  // a row of thousands takes no spare room
            for (const AlertColumnKey key : keys) cells << AdminCell(key, user, now);
            adminGrid.AddRow(cells);
        }
        if (reportDue)
            tally.report = toAdmins([&] {
                return dispatch(
                    mailOf(HeaderAndTable(AlertReportHeader(F, ouText, dayText, stamp), adminGrid,
                                          adminGrid.RowCount() == 0 ? QStringView(kNoUsers) : QStringView()),
                           Quoted(F) + QStringLiteral(" Password Expiry Users Notification"),
                           settings.m_strAdminAddresses, kNotificationKind),
                    {kNotificationKind});
            });
    }

    // 10. The reminders and the report on them.
    const QString userText = settings.StoredUserText();
    if (settings.m_strNotifyUsers == QLatin1String("Yes")) {
        statusGrid.RemoveAllRows();
        for (CSelDomainUsersInfo& user : result.m_lstUsers) {
            const qsizetype reminders = email ? ReminderDayCounts(user, settings, clock).size() : 0;
            for (qsizetype r = 0; r < reminders; ++r) {
                const QString body =
                    ReminderBody(user.m_strName, RemainingTimeText(clock.Now(), user.m_tPasswordExpiry), userText);
                // Blanks around the value (as a directory may hold them) are
                // trimmed, as the console trims an address typed there.
                const QString address = user.m_strMail.trimmed();
                QString addressCell = address;
                bool sent = false;
                if (user.m_strMail.isEmpty()) {
                    addressCell = kNoAddress;
                    ++tally.remindersUnaddressed;
                } else if (IsWireSafeAddress(address)) {
                    // A directory value is one address; whether it exists is the server's to say.
                    const MailOutcome outcome =
                        dispatch(mailOf(body, QStringLiteral("Password Expiry Notification"), address, kReminderKind),
                                 {kReminderKind, user.m_strDN, int(r) + 1});
                    sent = outcome != MailOutcome::Failed;
                    ++(outcome == MailOutcome::Sent      ? tally.remindersSent
                       : outcome == MailOutcome::Earlier ? tally.remindersEarlier
                                                         : tally.remindersFailed);
                } else {
                    ++tally.remindersUnaddressed;
                }
                statusGrid.AddRow({user.m_strName, user.m_strDN, addressCell, sent ? kSendOk : kSendFailed,
                                   user.m_strPasswordLastSet, user.m_strPasswordExpiry});
            }
            // Done with: what its rows show, they keep. A run over thousands
            // of users does not hold every record and both grids at once.
            user = {};
        }
        result.m_lstUsers = {};
        if (email && statusGrid.RowCount() > 0)
            tally.status = toAdmins([&] {
                return dispatch(mailOf(HeaderAndTable(MailStatusHeader(F, ouText, stamp), statusGrid),
                                       Quoted(F) + QStringLiteral("Notify Users mail Status"),
                                       settings.m_strAdminAddresses, kStatusKind),
                                {kStatusKind});
            });
    }
    if (adminsMissed)
        context.WarnOnce(F, WarningKind::NoRecipient,
                         QStringLiteral("domain %1, alert: the administrators' address list of the alert settings is "
                                        "empty, so neither the administrators' report nor the status mail is sent; "
                                        "name the administrators in the console's Alert Configuration")
                             .arg(Quoted(F)));
    if (silent.Any()) {
        // A mail failed every way by time-out: the line says so, and how
        // many of the run's mails were not tried after it.
        const bool none = tally.accepted == 0 && tally.earlier == 0;
        const int failed = tally.attempted - tally.accepted;
        context.WarnOnce(
            F, WarningKind::MailServerSilent,
            QStringLiteral("domain %1, alert: the mail server did not answer in time (%2); %3 of the run's %4 mails "
                           "failed, %5 of them not tried after the first had failed every way; %6")
                .arg(Quoted(F), tally.silenceError)
                .arg(failed)
                .arg(tally.attempted)
                .arg(silent.NotTried())
                .arg(none ? QStringLiteral("all %1 wait for the next try, after a pause that grows with each try")
                                .arg(failed)
                          : QStringLiteral("the alert counts as run today, the status mail names the failed "
                                           "reminders")));
        if (none) return kAlertRunNoMailAccepted;
    } else if (tally.accepted < tally.attempted) {
        // Not one mail of the day reached anybody: tried again after a pause.
        const bool none = tally.accepted == 0 && tally.earlier == 0;
        const QString reason = tally.firstError.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(tally.firstError);
        context.WarnOnce(
            F, WarningKind::MailNotSent,
            QStringLiteral("domain %1, alert: %2 of %3 mails were not accepted by the mail server%4; %5")
                .arg(Quoted(F))
                .arg(tally.attempted - tally.accepted)
                .arg(tally.attempted)
                .arg(reason, none ? QStringLiteral("the alert is tried again after a pause that grows with each try")
                                  : QStringLiteral("the alert counts as run today, the status mail names the "
                                                   "failed reminders")));
        if (none) return kAlertRunNoMailAccepted;
    }
    context.Inform(QStringLiteral("domain %1, alert: %2").arg(Quoted(F), tally.Summary()));
    return kAlertRunDone;
}

}  // namespace ok::tollwick
