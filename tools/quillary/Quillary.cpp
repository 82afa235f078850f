#include "quillary/Quillary.h"

#include "common/mail/MailInputs.h"
#include "common/mail/MailJobFile.h"
#include "common/mail/MailMessage.h"
#include "common/mail/SmtpCore.h"
#include "platform/CommandLine.h"
#include "platform/Folders.h"
#include "platform/SafeFiles.h"
#include "platform/Utf16LineFile.h"

#include <cstdio>

namespace ok::mail {

namespace {

constexpr int kSent = 1;
constexpr int kNotSent = 2;
constexpr int kNoJob = 3;

const char kUsage[] =
    "Usage: Quillary MAIN \"<body>\"\n"
    "       Quillary SCH \"\"\n"
    "The Ostrik Kestrana mail program, started by the console (MAIN) and the scheduler (SCH): sends the mail\n"
    "their job file in <data folder>/Temp Data/maildata describes. Exit status 1: sent; 2: not sent;\n"
    "3: no usable job.\n"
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

    const QString path = JoinPath({DataRoot(), QStringLiteral("Temp Data"), QStringLiteral("maildata"),
                                   QString::fromLatin1(console ? kConsoleJobFileName : kSchedulerJobFileName)});
    const std::optional<QString> text = Utf16LineFile::ReadText(path);
    if (!text) return Fail(kNoJob, QStringLiteral("the job file \"%1\" cannot be read").arg(path));
    MailJob job;
    if (!(console ? ParseConsoleJobFile(*text, &job) : ParseSchedulerJobFile(*text, &job)))
        return Fail(kNoJob, QStringLiteral("the job file \"%1\" is not complete").arg(path));

    // Only a regular file is attached: never what a symbolic link points to,
    // never a device or a pipe.
    for (const QString& attachment : job.attachments) {
        if (!IsRegularFileNoFollow(attachment))
            return Fail(kNotSent, QStringLiteral("\"%1\" is not a regular file and is not attached").arg(attachment));
    }

    MailMessageSpec spec;
    spec.sender = job.sender;
    spec.to = SplitAddressList(job.recipients);
    spec.subject = job.subject;
    spec.body = console ? Unquote(args.value(2)) : job.body;
    spec.htmlBody = !console;
    spec.attachments = job.attachments;

    QString error;
    QByteArray message;
    if (!CheckMailInputs(spec.sender, spec.to, spec.attachments, &error) || !BuildMimeMessage(spec, &message, &error))
        return Fail(kNotSent, error);
    const SmtpAccount account{job.server, job.port, job.authentication && !job.userName.isEmpty(), job.userName,
                              job.password};
    if (!SmtpSendWithStartTlsFallback(account, job.ssl, spec.sender, spec.to, message, &error))
        return Fail(kNotSent, error);
    return kSent;
}

}  // namespace ok::mail
