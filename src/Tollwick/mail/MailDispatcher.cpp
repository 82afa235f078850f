#include "Tollwick/mail/MailDispatcher.h"

#include "common/mail/MailInputs.h"

#include "platform/FolderTree.h"
#include "common/mail/MailJobFile.h"
#include "common/mail/MailMessage.h"
#include "common/settingsfiles/EmailAddressRule.h"
#include "Tollwick/mail/SchedulerMailManager.h"
#include "platform/Folders.h"
#include "platform/PathObstacle.h"

#include <QDateTime>
#include <QFileInfo>

#include <utility>

namespace ok::tollwick {

namespace {

const QString kAttachmentBody = ok::mail::AttachmentMailBodyText();

// The archive copy of a mail, built before it is sent: it takes the files'
// contents now, as report files are gone by the time the copy is saved.
// Empty when it cannot be built.
QByteArray BuildArchiveCopy(const QString& sender, const QString& to, const QString& subject,
                            const QStringList& attachments, const QString& body, const QByteArray& bodyUtf8,
                            bool attachmentFlag)
{
    mail::MailMessageSpec copy;
    copy.sender = IsWireSafeAddress(sender) ? sender : QString();
    for (const QString& address : mail::SplitAddressList(to)) {
        if (IsWireSafeAddress(address)) copy.to << address;
    }
    copy.subject = subject;
    copy.attachments = attachments;
    copy.skipUnreadableAttachments = true;
    copy.htmlBody = !attachmentFlag;
    copy.body = attachmentFlag ? kAttachmentBody : body;
    if (!attachmentFlag && !bodyUtf8.isEmpty()) copy.bodyUtf8 = bodyUtf8;
    QByteArray bytes;
    if (!mail::BuildMimeMessage(copy, &bytes, nullptr)) bytes.clear();
    return bytes;
}

// What became of a mail's copy.
struct CopyOutcome {
    bool kept = false;
    QString whyNotKept;  // empty when none was wanted or it was kept
};

// Saves BYTES in the archive root's Success or Failed folder under a name no
// other copy has. Nothing reads the archive but the administrator, so a copy
// not kept is no failure of the mail; when one was WANTED and is not kept,
// the outcome says why, naming the folder. The folder is made all the same,
// by a mail that keeps nothing once.
CopyOutcome SaveArchiveCopy(const MailPlaces& places, bool sent, bool wanted, const QString& kind,
                            const QByteArray& bytes)
{
    const QString folder = JoinPath(places.archiveRoot, sent ? QStringLiteral("Success") : QStringLiteral("Failed"));
    if (!wanted && places.foldersMade->contains(folder)) return {};
    // A folder that cannot be made (or is a planted symbolic link) keeps no copy.
    QString why;
    if (!MakeOwnerOnlyFolder(folder, &why)) {
        if (!wanted) return {};
        const PathState state = ExaminePath(DataRoot(), folder, PlainEntry::Folder);
        if (state.kind == PathState::Obstacle)
            return {false, DescribeObstacle(state) + QStringLiteral(", where a folder of the archive belongs")};
        return {false, QStringLiteral("the folder \"%1\" cannot be made: %2").arg(folder, why)};
    }
    places.foldersMade->insert(folder);
    if (!wanted) return {};
    if (bytes.isEmpty()) return {false, QStringLiteral("its copy for \"%1\" could not be composed").arg(folder)};
    const QDateTime now = QDateTime::currentDateTime();
    for (int copy = 1; copy <= 1000; ++copy) {
        const QString path = JoinPath(folder, ArchiveFileName(kind, now, copy));
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) continue;
        QString error;
        if (mail::WriteNewPrivateFile(path, bytes, &error)) return {true, {}};
        return {false, error};
    }
    return {false, QStringLiteral("the folder \"%1\" has no free name for its copy").arg(folder)};
}

// Where the scheduled report run writes a mail's report files.
QString ScratchFolder(const QString& testBaseFolder) { return JoinPath(testBaseFolder, QStringLiteral("test")); }

void RemoveScratchFolder(const QString& testBaseFolder) { DeleteFolderTree(ScratchFolder(testBaseFolder)); }

}  // namespace

QString ArchiveFileName(const QString& kind, const QDateTime& time, int copy)
{
    const QDate d = time.date();
    const QTime t = time.time();
    QString name = QStringLiteral("%1 %2-%3-%4,%5-%6-%7-%8")
                       .arg(kind)
                       .arg(d.day())
                       .arg(d.month())
                       .arg(d.year())
                       .arg(t.hour())
                       .arg(t.minute())
                       .arg(t.second())
                       .arg(t.msec());
    if (copy > 1) name += QLatin1Char('_') + QString::number(copy);
    return name + QStringLiteral(".eml");
}

void SilentMailServers::Prepare(OutgoingMail& mail, bool* silenced)
{
    const QString server = mail.account.server.toLower() + QLatin1Char(':') + QString::number(mail.account.port);
    if (m_servers.contains(server)) {
        ++m_notTried;
        mail.notTriedBecause = QStringLiteral(
                                   "not tried: the mail server \"%1\" did not answer in time to an "
                                   "earlier mail of this run")
                                   .arg(mail.account.server);
        return;
    }
    mail.noAnswerInTime = [this, server, silenced] {
        m_servers.insert(server);
        if (silenced) *silenced = true;
    };
}

QStringList& OutgoingMail::Attachments(ReportKind reportKind)
{
    return attachments[static_cast<size_t>(ReportKindInfoOf(reportKind).schedulerOrder)];
}

const QStringList& OutgoingMail::Attachments(ReportKind reportKind) const
{
    return attachments[static_cast<size_t>(ReportKindInfoOf(reportKind).schedulerOrder)];
}

QStringList OutgoingMail::AllAttachments() const
{
    QStringList all;
    for (const QStringList& files : attachments) all += files;
    return all;
}

bool DispatchMail(OutgoingMail mail, const MailPlaces& places, QString* error)
{
    const bool attachmentFlag = mail.carriesReportFiles;
    QString body = attachmentFlag ? QString() : std::exchange(mail.body, {});
    QByteArray bodyUtf8 = attachmentFlag ? QByteArray() : std::exchange(mail.bodyUtf8, {});
    CChilyMailManager job;
    job.m_strSmtpServer = mail.account.server;
    job.m_bAuthentication = mail.account.authentication ? 1 : 0;
    job.m_bSSL = mail.account.ssl ? 1 : 0;
    job.m_nPort = mail.account.port;
    job.m_strUserName = mail.account.user;
    job.m_strPassword = mail.account.password;
    job.m_strSender = mail.account.sender;
    job.m_strSubject = mail.subject;
    job.m_strBodyText = std::move(body);  // the only holder: the send lets go of a long text
    job.m_bodyUtf8 = std::move(bodyUtf8);
    job.m_strRecipients = mail.to;
    job.m_arrAttachments = mail.AllAttachments();
    job.m_strAttachmentFolder = ScratchFolder(places.testBaseFolder);

    // Reminders ("Users") are never kept: no copy is built for them. A report
    // mail's copy takes its files in before they are removed. A mail without
    // files is kept as the very bytes that went to the server (its Date and
    // Message-ID included); only a mail that could not even be composed gets
    // a copy of its own, built from what it holds that a mail can carry.
    const bool keeps = mail.kind != QLatin1String("Users");
    const bool withFiles = attachmentFlag || !job.m_arrAttachments.isEmpty();
    const auto buildCopy = [&] {
        return BuildArchiveCopy(mail.account.sender, mail.to, mail.subject, job.m_arrAttachments, job.m_strBodyText,
                                job.m_bodyUtf8, attachmentFlag);
    };
    QByteArray copy = keeps && withFiles ? buildCopy() : QByteArray();
    const bool tried = mail.notTriedBecause.isEmpty();
    const bool sent = tried && job.SendMail() == 0;
    if (sent && mail.accepted) mail.accepted();
    if (!sent && error) *error = tried ? job.m_strLastError : mail.notTriedBecause;
    if (!sent && job.m_bNoAnswerInTime && mail.noAnswerInTime) mail.noAnswerInTime();
    if (attachmentFlag) RemoveScratchFolder(places.testBaseFolder);
    // A kind that cannot be a file name is never one of the runs' (they refuse it first).
    const bool wanted = keeps && (sent || mail.keepFailedCopy) && IsSafePathComponent(mail.kind);
    if (!wanted)
        copy.clear();
    else if (!withFiles)
        copy = job.m_composedMessage.isEmpty() ? buildCopy() : std::exchange(job.m_composedMessage, {});
    const CopyOutcome outcome = SaveArchiveCopy(places, sent, wanted, mail.kind, copy);
    if (outcome.kept && !sent && mail.failedCopyKept) mail.failedCopyKept();
    if (!outcome.whyNotKept.isEmpty() && mail.copyNotKept) mail.copyNotKept(outcome.whyNotKept);
    return sent;
}

}  // namespace ok::tollwick
