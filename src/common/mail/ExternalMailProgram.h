#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <chrono>

namespace ok::mail {

// How long a started mail program may run before it is ended and the send
// counts as failed. Generous: it only keeps one hung program from stopping all mail.
std::chrono::milliseconds ExternalMailProgramTimeout();
// Tests shorten it; zero or less restores the default.
void SetExternalMailProgramTimeout(std::chrono::milliseconds timeout);

// <ProgramFolder()>/Quillary
QString ExternalMailProgramPath();

// The running program's own full path (what the mail program gets as argument 0).
QString OwnProgramPath();

// The mail program inherits its job file and the folder made for the mail's
// files as open descriptors, whose numbers these environment variables give
// (empty: none handed over). Nothing another account can rename or replace
// then stands between what the caller wrote and what the program reads.
inline constexpr char kJobDescriptorVariable[] = "OSTRIK_MAIL_JOB_FD";
inline constexpr char kFilesFolderDescriptorVariable[] = "OSTRIK_MAIL_FILES_FD";
// That folder's path as the caller named it: an attachment's path is read
// only below it, one component at a time from the inherited descriptor.
inline constexpr char kFilesFolderVariable[] = "OSTRIK_MAIL_FILES_FOLDER";

// The mail program's exit code for a mail not sent because the server did
// not answer in time (connect, greeting or a reply) at any of its tries.
inline constexpr int kMailProgramNoAnswerInTime = 4;

struct ProgramRun {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;  // valid when the program ended normally
    QString error;
    QString errorOutput;  // what it wrote to standard error, when captured (lines joined by " | ")
};

// What a started program gets besides its arguments.
struct ChildHandOver {
    QList<int> descriptors;                            // stay open in it, under the same numbers
    QList<QPair<QByteArray, QByteArray>> environment;  // set, in place of what it would inherit
};

// Starts PROGRAM with ARGV (argument 0 included) through posix_spawn, no
// shell, in a process group of its own, and waits at most TIMEOUT; a program
// still running then is ended (TERM, then KILL) and reaped. With
// CAPTURE_ERROR_OUTPUT its standard error goes to an anonymous file instead of
// ours and comes back in errorOutput (at most its first few kilobytes).
ProgramRun RunProgramAndWait(const QString& program, const QStringList& argv, std::chrono::milliseconds timeout,
                             bool captureErrorOutput = false, const ChildHandOver& handOver = {});

// The last way of both mail jobs: writes the job file JOB_FILE_NAME in the
// owner-only job folder right before the start, runs the mail program with
// ARGS after argument 0 (this program's path), waits, and removes the file on
// every path. The program inherits the job file open, and FILES_FOLDER (the
// folder the caller made for the mail's files; empty for a mail without
// files) opened without following a link: it attaches nothing from
// elsewhere. True only when the program exited with code 1. When the job
// file cannot be written or the folder not opened, the program is not
// started. With CAPTURE_ERROR_OUTPUT the program's standard error does not
// reach ours: a failure's *ERROR ends with what it wrote there, so the caller
// decides how often it is reported. *NO_ANSWER_IN_TIME (when given): the
// program said the server did not answer in time (kMailProgramNoAnswerInTime).
bool SendThroughExternalProgram(const QString& jobFileName, const QByteArray& jobBytes, const QStringList& args,
                                const QString& filesFolder, QString* error, bool captureErrorOutput = false,
                                bool* noAnswerInTime = nullptr);

}  // namespace ok::mail
