/*
 * Writes and reads the line-based text that carries a mail job to the external mail program, and
 * creates the private folder and files for it. Both layouts begin with the same nine lines,
 * written by AccountLines and read by ReadAccountLines; the scheduler's adds the body as one
 * encoded line. The text functions do not check their fields, so JobFieldsAreSingleLines has to
 * pass before they are used. The file functions work relative to an open folder:
 * CreatePrivateFileAt makes the file there, and WriteNewPrivateFile wraps it for callers that have
 * only a path.
 */
#include "common/mail/MailJobFile.h"

#include "platform/Folders.h"
#include "platform/DecimalText.h"
#include "platform/Utf16LineFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ok::mail {

namespace {

const QString kLf = QStringLiteral("\n");
const QString kAt = QStringLiteral("@");

// Line 10 must stay one line whatever the body holds: a raw line feed would
// let body text such as a lone "@" line open the attachment block. Every
// line break becomes a marker: CR LF the format's own "*****!!!", a lone LF
// "*****!!L", a lone CR "*****!!R"; body text that happens to hold the
// marker's stem "*****!!" is written "*****!!E", so reading gives back the
// exact body.
const QString kMarkerStem = QStringLiteral("*****!!");
constexpr QChar kCrLfTag = u'!';
constexpr QChar kLfTag = u'L';
constexpr QChar kCrTag = u'R';
constexpr QChar kStemTag = u'E';

QString EncodeBodyLine(const QString& body)
{
    QString line;
    line.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        // The pair is tested before the single characters, else it would become two markers. "a",
        // CR LF, "b" is written "a*****!!!b".
        if (c == u'\r' && i + 1 < body.size() && body[i + 1] == u'\n') {
            line += kMarkerStem + kCrLfTag;
            ++i;
        } else if (c == u'\n') {
            line += kMarkerStem + kLfTag;
        } else if (c == u'\r') {
            line += kMarkerStem + kCrTag;
        } else if (QStringView(body).sliced(i).startsWith(kMarkerStem)) {
            // Body text "*****!!!" is written "*****!!E!"; left as it is, it would be read back as
            // CR LF.
            line += kMarkerStem + kStemTag;
            // One less than the stem's length, as the loop's own ++i steps over the last
            // character.
            i += kMarkerStem.size() - 1;
        } else {
            line += c;
        }
    }
    return line;
}

QString DecodeBodyLine(const QString& line)
{
    QString body;
    body.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const qsizetype tagAt = i + kMarkerStem.size();
        // A stem at the very end of the line has no tag after it and is kept as plain text.
        if (tagAt < line.size() && QStringView(line).sliced(i).startsWith(kMarkerStem)) {
            const QChar tag = line[tagAt];
            // With an unknown tag nothing is replaced: the first character is copied below and the
            // search goes on at the next one.
            if (tag == kCrLfTag || tag == kLfTag || tag == kCrTag || tag == kStemTag) {
                if (tag == kCrLfTag)
                    body += QStringLiteral("\r\n");
                else if (tag == kLfTag)
                    body += u'\n';
                else if (tag == kCrTag)
                    body += u'\r';
                else
                    body += kMarkerStem;
                i = tagAt;
                continue;
            }
        }
        body += line[i];
    }
    return body;
}

QString AccountLines(const MailJob& job)
{
    QString text;
    text += job.server + kLf;
    // A switch that is off still takes an empty line, so the lines after it keep their numbers.
    text += (job.authentication ? QStringLiteral("bAuthTRUE") : QString()) + kLf;
    text += job.userName + kLf;
    text += job.password + kLf;
    text += (job.ssl ? QStringLiteral("bSSSTRUE") : QString()) + kLf;
    text += job.sender + kLf;
    text += job.recipients + kLf;
    text += QString::number(job.port) + kLf;
    text += job.subject + kLf;
    return text;
}

// Lines 1 to 9, alike in both layouts.
void ReadAccountLines(Utf16LineReader& reader, MailJob* job)
{
    // The order must match AccountLines, since a line is known only by its position.
    job->server = reader.ReadLine();
    job->authentication = reader.ReadLine() == QLatin1String("bAuthTRUE");
    job->userName = reader.ReadLine();
    job->password = reader.ReadLine();
    job->ssl = reader.ReadLine() == QLatin1String("bSSSTRUE");
    job->sender = reader.ReadLine();
    job->recipients = reader.ReadLine();
    job->port = ReadDecimalInt(reader.ReadLine());
    job->subject = reader.ReadLine();
}

}  // namespace

bool JobFieldsAreSingleLines(const MailJob& job, QString* error)
{
    QStringList fields{job.server, job.userName, job.password, job.sender, job.recipients, job.subject};
    // Attachment paths are checked too, as each takes a line of its own inside the "@" block.
    fields += job.attachments;
    for (const QString& field : fields) {
        if (field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'))) {
            if (error)
                *error =
                    QStringLiteral("A mail setting holds a line break; the mail program's job file is not written.");
            return false;
        }
    }
    return true;
}

QString ConsoleJobFileText(const MailJob& job)
{
    QString text = AccountLines(job);
    // value(0) gives an empty text for an empty list, and then no block is written.
    const QString attachment = job.attachments.value(0);
    if (!attachment.isEmpty()) text += kAt + kLf + attachment + kLf + kAt;
    return text;
}

QString SchedulerJobFileText(const MailJob& job)
{
    QString text = AccountLines(job);
    text += EncodeBodyLine(job.body) + kLf;
    // A list holding only empty paths still writes an "@" block with nothing in it, which
    // ParseSchedulerJobFile accepts.
    if (!job.attachments.isEmpty()) {
        text += kAt + kLf;
        for (const QString& path : job.attachments) {
            if (!path.isEmpty()) text += path + kLf;
        }
        text += kAt;
    }
    return text;
}

bool ParseConsoleJobFile(const QString& text, MailJob* job)
{
    *job = MailJob();
    // AccountLines ends each of its nine lines with a line feed, so fewer means the text was cut
    // short. *job has been reset by then and holds only defaults.
    if (text.count(QLatin1Char('\n')) < 9) return false;
    Utf16LineReader reader(text);
    ReadAccountLines(reader, job);
    if (!reader.AtEnd() && reader.ReadLine() == kAt) {
        const QString path = reader.ReadLine();
        if (!path.isEmpty()) job->attachments << path;
    }
    return true;
}

bool ParseSchedulerJobFile(const QString& text, MailJob* job)
{
    *job = MailJob();
    // One more than in the console's layout: the body line is written with its line feed even when
    // the body is empty.
    if (text.count(QLatin1Char('\n')) < 10) return false;
    Utf16LineReader reader(text);
    ReadAccountLines(reader, job);
    // Line 10 is the whole body; after it only the attachment block may follow.
    job->body = DecodeBodyLine(reader.ReadLine());
    if (reader.AtEnd()) return true;
    // From here on a false return can leave *job partly filled, so callers must not use it then.
    if (reader.ReadLine() != kAt) return false;
    for (;;) {
        if (reader.AtEnd()) return false;  // no closing "@": not a whole job file
        const QString line = reader.ReadLine();
        // The closing "@" has to be the end of the text; anything after it makes the whole file
        // refused.
        if (line == kAt) return reader.AtEnd();
        if (!line.isEmpty()) job->attachments << line;
    }
}

QString JobFolderPath() { return JoinPath({DataRoot(), QStringLiteral("Temp Data"), QStringLiteral("maildata")}); }

FileDescriptor OpenJobFolder(QString* error)
{
    const QString path = JobFolderPath();
    QString why;
    FileDescriptor folder;
    // The folder is opened only when making it succeeded; otherwise the descriptor stays closed
    // and the check below refuses it, with the reason from why.
    if (MakeOwnerOnlyFolder(path, &why)) folder = OpenFolderNoFollow(path, false, &why);
    struct stat info {};
    // Root's console finds it handed to the scheduler's account with the rest
    // of the data folder: no harm, as the job reaches the mail program by an
    // open descriptor and its file is root's alone.
    const std::optional<FileOwner> dataOwner = NewFileOwner();
    // fstat asks about the folder already open, not the path again, so the checks hold for the
    // very folder that is returned.
    if (!folder.IsOpen() || fstat(folder.Get(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        (info.st_uid != geteuid() && !(dataOwner && info.st_uid == dataOwner->uid))) {
        if (error) {
            *error = QStringLiteral("The folder \"%1\" for the mail program's job file cannot be used.").arg(path);
            if (!why.isEmpty()) *error += QStringLiteral(" (%1)").arg(why);
        }
        return {};
    }
    // 077 covers the rights of group and others: mode 0755 leaves 055 and is set to 0700, while
    // 0700 leaves 0 and stays untouched.
    if ((info.st_mode & 077) != 0 && fchmod(folder.Get(), 0700) != 0) {
        if (error) *error = QStringLiteral("The folder \"%1\" cannot be made private.").arg(path);
        return {};
    }
    return folder;
}

FileDescriptor CreatePrivateFileAt(int dirFd, const QString& path, const QByteArray& bytes, QString* error)
{
    // Only the last part of PATH is used; the folder comes from dirFd, whatever folder PATH names.
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    // O_EXCL makes the call fail when the name exists, even as a link, so no existing file is
    // overwritten.
    FileDescriptor file(openat(dirFd, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.IsOpen()) {
        if (error)
            *error = QStringLiteral("The file \"%1\" cannot be created: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    if (!WriteAll(file.Get(), bytes)) {
        // The partial file is removed, which also frees the name for another try with O_EXCL.
        unlinkat(dirFd, name.constData(), 0);
        if (error) *error = QStringLiteral("The file \"%1\" could not be written in full.").arg(path);
        return {};
    }
    return file;
}

bool WriteNewPrivateFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QString why;
    // The folder stays open to the end, so the file is created, and removed after a failed close,
    // in the same folder.
    const FileDescriptor folder = OpenFolderNoFollow(QFileInfo(path).absolutePath(), false, &why);
    if (!folder.IsOpen()) {
        if (error) *error = QStringLiteral("The file \"%1\" cannot be created: %2").arg(path, why);
        return false;
    }
    FileDescriptor file = CreatePrivateFileAt(folder.Get(), path, bytes, error);
    // CreatePrivateFileAt has already set *error and removed a partial file.
    if (!file.IsOpen()) return false;
    // Some file systems report a failed write only when the file is closed: that copy was not kept either.
    if (close(file.Release()) != 0) {
        unlinkat(folder.Get(), QFile::encodeName(QFileInfo(path).fileName()).constData(), 0);
        if (error) *error = QStringLiteral("The file \"%1\" could not be written in full.").arg(path);
        return false;
    }
    return true;
}

}  // namespace ok::mail
