#pragma once

// What a program's command line asks for before the program does anything:
// to run, its usage, its version, or a refusal of what it does not know.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ok {

// The version every program reports; the console's About box shows it too.
inline constexpr char kProductVersion[] = "14.05.01";

struct KnownOption {
    const char* name;          // as typed: "--verbose", "-v", "-platform"
    bool takesValue = false;   // the next argument is its value
    bool toolkitForm = false;  // also "-" + name and "-name=value" with one or two dashes, as Qt reads its own
};

enum class CommandLineAnswer { Run, Help, Version, Refused };

struct CommandLineCheck {
    CommandLineAnswer answer = CommandLineAnswer::Run;
    QString refusal;  // one line, for Refused
    bool operator==(const CommandLineCheck&) const = default;
};

// Reads ARGS (argument 0 left out) from the left: the first "--help" or "-h",
// "--version", unknown option or argument that is no option decides; known
// options and their values are passed over.
CommandLineCheck CheckCommandLine(const QStringList& args, const std::vector<KnownOption>& known);

// Acts on CHECK for PROGRAM: USAGE, or "<PROGRAM> <version>", on standard
// output (exit status 0); a refusal on standard error, one line (exit status
// 2). Nothing for Run: the program goes on.
std::optional<int> AnswerCommandLine(const CommandLineCheck& check, const QString& program, const QString& usage);

// ARGV as texts.
QStringList ArgumentList(int argc, char** argv);

}  // namespace ok
