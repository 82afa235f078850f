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
};

// Starts PROGRAM with ARGV (argument 0 included) through posix_spawn, no
// shell, in a process group of its own, and waits at most TIMEOUT; a program
// still running then is ended (TERM, then KILL) and reaped.
ProgramRun RunProgramAndWait(const QString& program, const QStringList& argv, std::chrono::milliseconds timeout);

// The last way of both mail jobs: writes the job file JOB_FILE_NAME in the
// owner-only job folder right before the start, runs the mail program with
// ARGS after argument 0 (this program's path), waits, and removes the file on
// every path. True only when the program exited with code 1. When the job file
// cannot be written the program is not started.
bool SendThroughExternalProgram(const QString& jobFileName, const QByteArray& jobBytes, const QStringList& args,
                                QString* error);

}  // namespace ok::mail
