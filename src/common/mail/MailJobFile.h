#pragma once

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

// <data root>/Temp Data/maildata, created when missing and made owner-only.
// False with *error when it cannot be made, is not a folder we own, or others
// could enter it.
bool PrepareJobFolder(QString* folder, QString* error);

// Writes BYTES to a new file at PATH: mode 0600, O_EXCL|O_NOFOLLOW, whole or
// not at all (a short write removes the file). False with *error otherwise.
bool WriteNewPrivateFile(const QString& path, const QByteArray& bytes, QString* error);

// Removes PATH when it exists (a symbolic link itself, never its target).
void RemoveFileIfPresent(const QString& path);

}  // namespace ok::mail
