#pragma once

#include "platform/SafeFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ok::mail {

// What the external mail program is told: the account and the mail. The two
// programs write it in their own layouts (see the two text functions below).
struct MailJob {
    QString server;
    bool authentication = false;
    QString userName;
    QString password;
    bool ssl = false;
    QString sender;
    QString recipients;  // the whole list as one text
    int port = 0;
    QString subject;
    QString body;             // the scheduler's layout only (line 10)
    QStringList attachments;  // the console's layout takes at most one
};

// True when every field but the body is one line (a line break would shift
// the lines the mail program reads); else false with *error.
bool JobFieldsAreSingleLines(const MailJob& job, QString* error);

// The console's job file (emaildatafileforMain): 9 lines, then "@", the one
// attachment path and a final "@" without line feed when a path is set.
QString ConsoleJobFileText(const MailJob& job);
// The scheduler's job file (emaildatafile): 10 lines, the body's CR LF pairs
// written as "*****!!!", then the "@" block when the list is not empty.
QString SchedulerJobFileText(const MailJob& job);

// Reading them back (the mail program): false when the text is not a job file.
bool ParseConsoleJobFile(const QString& text, MailJob* job);
bool ParseSchedulerJobFile(const QString& text, MailJob* job);

inline constexpr char kConsoleJobFileName[] = "emaildatafileforMain";
inline constexpr char kSchedulerJobFileName[] = "emaildatafile";

// <data root>/Temp Data/maildata.
QString JobFolderPath();

// The job folder opened without following a link (made owner-only when
// missing). Refused, with *ERROR, when it is not a folder, belongs to an
// account other than ours or the one the data folder is handed to, or others
// could enter it and it cannot be closed to them.
FileDescriptor OpenJobFolder(QString* error);

// Writes BYTES to a new file at PATH: mode 0600, O_EXCL|O_NOFOLLOW in its
// folder opened without following a link, whole or not at all (a short write
// removes the file). False with *error otherwise.
bool WriteNewPrivateFile(const QString& path, const QByteArray& bytes, QString* error);
// The same in the folder open as DIR_FD (PATH names the file there and in
// messages); the new file stays open for reading and writing.
FileDescriptor CreatePrivateFileAt(int dirFd, const QString& path, const QByteArray& bytes, QString* error);

}  // namespace ok::mail
