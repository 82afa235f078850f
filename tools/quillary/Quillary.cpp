#include "quillary/Quillary.h"

#include "common/mail/ExternalMailProgram.h"
#include "common/mail/MailInputs.h"
#include "common/mail/MailJobFile.h"
#include "common/mail/MailMessage.h"
#include "common/mail/SmtpCore.h"
#include "platform/CommandLine.h"
#include "platform/SafeFiles.h"
#include "platform/Utf16LineFile.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ok::mail {

namespace {

constexpr int kSent = 1;
constexpr int kNotSent = 2;
constexpr int kNoJob = 3;
// Its starter tells a server that did not answer from any other failure.
constexpr int kNoAnswerInTime = kMailProgramNoAnswerInTime;

const char kUsage[] =
    "Usage: Quillary MAIN \"<body>\"\n"
    "       Quillary SCH \"\"\n"
    "The Ostrik Kestrana mail program, started by the console (MAIN) and the scheduler (SCH): sends the mail\n"
    "their job file in <data folder>/Temp Data/maildata describes. Exit status 1: sent; 2: not sent;\n"
    "3: no usable job; 4: not sent, the mail server did not answer in time.\n"
    "  -h, --help  this text\n"
    "  --version   the version\n";

int Fail(int code, const QString& text)
{
    std::fprintf(stderr, "Quillary: %s\n", text.toLocal8Bit().constData());
    return code;
}

QString Unquote(const QString& text)
{
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        return text.mid(1, text.size() - 2);
    return text;
}

// The open descriptor whose number the environment variable VARIABLE holds;
// -1 when it holds none, or no open descriptor.
int HandedDescriptor(const char* variable)
{
    bool ok = false;
    const int fd = qEnvironmentVariable(variable).toInt(&ok);
    return ok && fd >= 0 && fcntl(fd, F_GETFD) != -1 ? fd : -1;
}

// The job as its starter handed it over: the job file inherited open. Started
// without one, the job file is read by its name only from a folder that no
// other account can write to, so nobody else can have put it there.
std::optional<QByteArray> ReadJob(const QString& fileName, QString* why)
{
    if (!qEnvironmentVariableIsEmpty(kJobDescriptorVariable)) {
        const int fd = HandedDescriptor(kJobDescriptorVariable);
        if (fd < 0) {
            *why = QStringLiteral("the job handed over (descriptor %1) is not open")
                       .arg(qEnvironmentVariable(kJobDescriptorVariable));
            return std::nullopt;
        }
        return ReadWholeRegularFile(fd, why);
    }
    const FileDescriptor folder = OpenFolderNoFollow(JobFolderPath(), false, why);
    if (!folder.IsOpen()) return std::nullopt;
    struct stat info {};
    if (fstat(folder.Get(), &info) != 0 || info.st_uid != geteuid() || (info.st_mode & 022) != 0) {
        *why = QStringLiteral("its folder is not this account's alone");
        return std::nullopt;
    }
    return ReadRegularFileAt(folder.Get(), QFile::encodeName(fileName), why);
}

// PATH made absolute against the working folder, which this program shares
// with its starter: a data root given as a relative path names its files so.
// Empty stays empty.
QString AbsoluteClean(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// The folder the starter made for this mail's files, inherited open. An
// attachment is read only below it, every folder on the way and the file
// opened without following a link, and only a regular file.
class FilesFolder {
public:
    FilesFolder()
        : m_fd(HandedDescriptor(kFilesFolderDescriptorVariable)),
          m_path(AbsoluteClean(qEnvironmentVariable(kFilesFolderVariable)))
    {}

    // True unless a folder was handed over that is not the one its path
    // names (another device or inode, or a link there): every attachment is checked against
    // the path and read from the descriptor, so the two must be one folder.
    bool IsTheNamedFolder(QString* why) const
    {
        if (m_fd < 0) return true;
        struct stat handed {};
        if (fstat(m_fd, &handed) == 0 && S_ISDIR(handed.st_mode) && QDir::isAbsolutePath(m_path) &&
            StillNamed(AT_FDCWD, QFile::encodeName(m_path), m_fd))
            return true;
        *why = QStringLiteral("the folder handed over for this mail's files (descriptor %1) is not \"%2\"")
                   .arg(m_fd)
                   .arg(m_path);
        return false;
    }

    std::optional<QByteArray> Read(const QString& attachment, QString* why) const
    {
        if (m_fd < 0 || !QDir::isAbsolutePath(m_path)) {
            *why = QStringLiteral("no folder was made for this mail's files");
            return std::nullopt;
        }
        const QString path = AbsoluteClean(attachment);
        if (!path.startsWith(m_path + QLatin1Char('/'))) {
            *why = QStringLiteral("it does not lie in the folder made for this mail's files (%1)").arg(m_path);
            return std::nullopt;
        }
        const QStringList parts = path.mid(m_path.size() + 1).split(QLatin1Char('/'));
        FileDescriptor folder;
        int at = m_fd;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            folder.Reset(
                openat(at, QFile::encodeName(parts[i]).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!folder.IsOpen()) {
                *why = errno == ELOOP || errno == ENOTDIR
                           ? QStringLiteral("a folder on its way is a symbolic link or not a folder")
                           : ErrnoText(errno);
                return std::nullopt;
            }
            at = folder.Get();
        }
        return ReadRegularFileAt(at, QFile::encodeName(parts.last()), why);
    }

private:
    int m_fd;
    QString m_path;
};

}  // namespace

int QuillaryMain(const QStringList& args)
{
    // The mail jobs start it with a mode word; an option in its place is
    // answered (or refused) without a look at any job.
    if (args.value(1).startsWith(QLatin1Char('-'))) {
        const CommandLineCheck check = CheckCommandLine(args.mid(1), {});
        if (const std::optional<int> status =
                AnswerCommandLine(check, QStringLiteral("Quillary"), QString::fromLatin1(kUsage)))
            return *status;
    }
    const QString mode = args.value(1);
    const bool console = mode == QLatin1String("MAIN");
    if (!console && mode != QLatin1String("SCH")) return Fail(kNoJob, QStringLiteral("unknown mode \"%1\"").arg(mode));

    const QString name = QString::fromLatin1(console ? kConsoleJobFileName : kSchedulerJobFileName);
    QString why;
    const std::optional<QByteArray> bytes = ReadJob(name, &why);
    if (!bytes) return Fail(kNoJob, QStringLiteral("the job file \"%1\" cannot be read: %2").arg(name, why));
    MailJob job;
    if (!(console ? ParseConsoleJobFile(Utf16LineFile::Decode(*bytes), &job)
                  : ParseSchedulerJobFile(Utf16LineFile::Decode(*bytes), &job)))
        return Fail(kNoJob, QStringLiteral("the job file \"%1\" is not complete").arg(name));

    // Every file is read before anything is sent: one that may not be
    // attached stops the mail, which never goes out without it.
    const FilesFolder folder;
    if (!folder.IsTheNamedFolder(&why)) return Fail(kNotSent, why);
    QHash<QString, QByteArray> contents;
    for (const QString& attachment : job.attachments) {
        std::optional<QByteArray> content = folder.Read(attachment, &why);
        if (!content) return Fail(kNotSent, QStringLiteral("\"%1\" is not attached: %2").arg(attachment, why));
        contents.insert(attachment, std::move(*content));
    }

    MailMessageSpec spec;
    spec.sender = job.sender;
    spec.to = SplitAddressList(job.recipients);
    spec.subject = job.subject;
    spec.body = console ? Unquote(args.value(2)) : job.body;
    spec.htmlBody = !console;
    spec.attachments = job.attachments;
    spec.readAttachment = [&contents](const QString& path) { return std::optional<QByteArray>(contents.value(path)); };

    QString error;
    QByteArray message;
    if (!CheckMailInputs(spec.sender, spec.to, {}, &error) || !BuildMimeMessage(spec, &message, &error))
        return Fail(kNotSent, error);
    const SmtpAccount account{job.server, job.port, job.authentication && !job.userName.isEmpty(), job.userName,
                              job.password};
    bool noAnswerInTime = false;
    if (!SmtpSendWithStartTlsFallback(account, job.ssl, spec.sender, spec.to, message, &error, &noAnswerInTime))
        return Fail(noAnswerInTime ? kNoAnswerInTime : kNotSent, error);
    return kSent;
}

}  // namespace ok::mail
