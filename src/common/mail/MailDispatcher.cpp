/*
 * Sends one report mail and archives a copy of it under "Success" or "Failed". DispatchMail fills
 * the mail job from the caller's texts, composes the copy in memory, sends, removes the report
 * folder and only then saves the copy, because the folder's name depends on the result of the
 * send. A copy that cannot be made or saved does not change the returned value.
 */
#include "common/mail/MailDispatcher.h"

#include "common/domaintree/FolderTree.h"
#include "common/mail/MailJobFile.h"
#include "common/mail/MailMessage.h"
#include "common/mail/SchedulerMailManager.h"
#include "platform/DecimalText.h"
#include "platform/Folders.h"

#include <QDateTime>
#include <QFileInfo>

#include <sys/stat.h>

namespace ok::tollwick {

namespace {

QStringList SafeAddresses(const QStringList& addresses)
{
    // Unfit addresses are dropped one by one, since composing a message fails as a whole at the
    // first address it refuses.
    QStringList safe;
    for (const QString& address : addresses) {
        if (mail::IsSafeAddress(address)) safe << address;
    }
    return safe;
}

// Saves BYTES under a name no other copy has; the result is not reported, as
// nothing reads the archive but the administrator.
void SaveArchiveCopy(const QString& folder, const QString& kind, const QByteArray& bytes)
{
    // The kind becomes part of the file name, so one that fails this check gets no copy.
    if (!IsSafePathComponent(kind)) return;
    const QDateTime now = QDateTime::currentDateTime();
    for (int copy = 1; copy <= 1000; ++copy) {
        const QString path = JoinPath(folder, ArchiveFileName(kind, now, copy));
        // exists() follows links and is false for a dangling one, so isSymLink() is needed to see
        // that such a name is taken. When all 1000 names are taken, nothing is saved.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) continue;
        mail::WriteNewPrivateFile(path, bytes, nullptr);
        return;
    }
}

}  // namespace

// Numbers are not padded: kind "Expired" on 5 March 2024 at 14:07:09.045 gives "Expired
// 5-3-2024,14-7-9-45.eml", and copy 2 ends in "45_2.eml".
QString ArchiveFileName(const QString& kind, const QDateTime& time, int copy)
{
    const QDate d = time.date();
    const QTime t = time.time();
    QString name = QStringLiteral("%1 %2-%3-%4,%5-%6-%7-%8")
                       .arg(kind).arg(d.day()).arg(d.month()).arg(d.year())
                       .arg(t.hour()).arg(t.minute()).arg(t.second()).arg(t.msec());
    if (copy > 1) name += QLatin1Char('_') + QString::number(copy);
    return name + QStringLiteral(".eml");
}

bool DispatchMail(const QString& testBaseFolder,
                  const QStringList& neverExpireFiles, const QStringList& changeAtNextLogonFiles,
                  const QStringList& expiredFiles, const QStringList& soonToExpireFiles,
                  const QStringList& recentLogonFailuresFiles, const QStringList& passwordChangedFiles,
                  QString body, QString subject, QString to, QString server, QString portText,
                  QString user, QString password, QString sender, QString sslText, QString authText,
                  QString kind, QString archiveRoot, bool attachmentFlag)
{
    CChilyMailManager job;
    job.m_strSmtpServer = server;
    // Both switches follow the rule of MailAccountReading::Scheduler: "Yes" in any case is on,
    // anything else, an empty text included, is off.
    job.m_bAuthentication = authText.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0 ? 1 : 0;
    job.m_bSSL = sslText.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0 ? 1 : 0;
    job.m_nPort = ReadDecimalInt(portText);
    job.m_strUserName = user;
    job.m_strPassword = password;
    job.m_strSender = sender;
    job.m_strSubject = subject;
    job.m_strBodyText = body;
    job.m_strRecipients = to;
    for (const QStringList* list : {&neverExpireFiles, &changeAtNextLogonFiles, &expiredFiles,
                                    &soonToExpireFiles, &recentLogonFailuresFiles, &passwordChangedFiles}) {
        job.m_arrAttachments += *list;
    }

    // The copy takes the files' contents now: the report files are gone by the time it is saved.
    mail::MailMessageSpec copy;
    // An unfit sender is left empty, which composing accepts; the copy then gets no sender from
    // here.
    copy.sender = mail::IsSafeAddress(sender) ? sender : QString();
    copy.to = SafeAddresses(mail::SplitAddressList(QString(to).replace(QLatin1Char(';'), QLatin1Char(','))));
    copy.subject = subject;
    copy.attachments = job.m_arrAttachments;
    // A report that cannot be read is missing from the copy instead of preventing it.
    copy.skipUnreadableAttachments = true;
    copy.htmlBody = !attachmentFlag;
    copy.body = attachmentFlag
                    ? QStringLiteral("This Mail is from Ostrik Kestrana. Please check the Attachment with this Mail.")
                    : body;
    QByteArray copyBytes;
    const bool haveCopy = mail::BuildMimeMessage(copy, &copyBytes, nullptr);

    const bool sent = job.SendMail() == 0;

    if (attachmentFlag) DeleteFolderTree(JoinPath(testBaseFolder, QStringLiteral("test")));

    const QString outcome = JoinPath(archiveRoot, sent ? QStringLiteral("Success") : QStringLiteral("Failed"));
    // The result is not looked at, as the folder usually exists after the first mail. mkdir makes
    // one level only, so archiveRoot must already be there.
    mkdir(outcome.toLocal8Bit().constData(), 0700);
    if (haveCopy && kind != QLatin1String("Users")) SaveArchiveCopy(outcome, kind, copyBytes);
    return sent;
}

}  // namespace ok::tollwick
