#pragma once

#include <QByteArray>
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

struct ProgramRun {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;  // valid when the program ended normally
    QString error;
    QString errorOutput;  // what it wrote to standard error, when captured (lines joined by " | ")
};

// Starts PROGRAM with ARGV (argument 0 included) through posix_spawn, no
// shell, in a process group of its own, and waits at most TIMEOUT; a program
// still running then is ended (TERM, then KILL) and reaped. With
// CAPTURE_ERROR_OUTPUT its standard error goes to an anonymous file instead of
// ours and comes back in errorOutput (at most its first few kilobytes).
ProgramRun RunProgramAndWait(const QString& program, const QStringList& argv, std::chrono::milliseconds timeout,
                             bool captureErrorOutput = false);

// The last way of both mail jobs: writes the job file JOB_FILE_NAME in the
// owner-only job folder right before the start, runs the mail program with
// ARGS after argument 0 (this program's path), waits, and removes the file on
// every path. True only when the program exited with code 1. When the job file
// cannot be written the program is not started. With CAPTURE_ERROR_OUTPUT the
// program's standard error does not reach ours: a failure's *ERROR ends with
// what it wrote there, so the caller decides how often it is reported.
bool SendThroughExternalProgram(const QString& jobFileName, const QByteArray& jobBytes, const QStringList& args,
                                QString* error, bool captureErrorOutput = false);

}  // namespace ok::mail
