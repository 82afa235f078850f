/*
 * Decides what a command line asks for and carries out the answers that end the program.
 * CheckCommandLine only reads the arguments and returns a verdict; AnswerCommandLine prints it and
 * gives the exit status, or nothing when the program should go on. The table of known options
 * comes from the caller, while help and version are built in.
 */
#include "platform/CommandLine.h"

#include "platform/PrintableText.h"

#include <cstdio>

namespace ok {

namespace {

// The known option ARG names, and whether its value is inside ARG ("-style=x").
const KnownOption* FindOption(const QString& arg, const std::vector<KnownOption>& known, bool* valueInside)
{
    *valueInside = false;
    for (const KnownOption& option : known) {
        const QString name = QString::fromLatin1(option.name);
        // The exact spelling works for every option; the other forms below are only for toolkit
        // options. The returned pointer goes into KNOWN, so it lasts no longer than that vector.
        if (arg == name) return &option;
        if (!option.toolkitForm) continue;
        // Qt reads its own options with one dash or two, and some as -name=value.
        const QString single = arg.startsWith(QLatin1String("--")) ? arg.mid(1) : arg;
        if (single == name) return &option;
        // With the name "-style", both "-style=x" and "--style=x" match here. "-style=" counts as
        // well, with an empty value.
        if (option.takesValue && single.startsWith(name + QLatin1Char('='))) {
            *valueInside = true;
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

CommandLineCheck CheckCommandLine(const QStringList& args, const std::vector<KnownOption>& known)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) return {CommandLineAnswer::Help, {}};
        if (arg == QLatin1String("--version")) return {CommandLineAnswer::Version, {}};
        bool valueInside = false;
        const KnownOption* option = FindOption(arg, known, &valueInside);
        if (!option) {
            // A lone "-" is reported as an unexpected argument, not as an option.
            const bool isOption = arg.startsWith(QLatin1Char('-')) && arg.size() > 1;
            return {CommandLineAnswer::Refused,
                    QStringLiteral("%1 \"%2\"")
                        .arg(isOption ? QStringLiteral("unknown option") : QStringLiteral("unexpected argument"), arg)};
        }
        // A value inside the argument must not use up the next one: after "-style=x" the following
        // argument is checked for itself.
        if (!option->takesValue || valueInside) continue;
        if (i + 1 == args.size())
            return {CommandLineAnswer::Refused, QStringLiteral("the option \"%1\" needs a value").arg(arg)};
        // Skips the value unread, so "--help" standing as the value of an option does not ask for
        // the usage.
        ++i;
    }
    return {};
}

std::optional<int> AnswerCommandLine(const CommandLineCheck& check, const QString& program, const QString& usage)
{
    switch (check.answer) {
        case CommandLineAnswer::Run: return std::nullopt;
        case CommandLineAnswer::Help:
            std::fputs(usage.toLocal8Bit().constData(), stdout);
            if (!usage.endsWith(QLatin1Char('\n'))) std::fputc('\n', stdout);
            std::fflush(stdout);
            return 0;
        case CommandLineAnswer::Version:
            std::printf("%s %s\n", program.toLocal8Bit().constData(), kProductVersion);
            std::fflush(stdout);
            return 0;
        // The refusal quotes the argument as typed, which may hold line breaks, so it is escaped
        // before printing.
        case CommandLineAnswer::Refused:
            // One line whatever the argument holds.
            std::fprintf(stderr, "%s: %s (see %s --help)\n", program.toLocal8Bit().constData(),
                         EscapeControlCharacters(check.refusal).toLocal8Bit().constData(),
                         program.toLocal8Bit().constData());
            std::fflush(stderr);
            return 2;
    }
    return std::nullopt;
}

// Keeps argument 0, which has to be removed before the list goes to CheckCommandLine; otherwise
// the program's own name would be refused.
QStringList ArgumentList(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return args;
}

}  // namespace ok
