// What a command line asks a program for, before the program does anything.
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

namespace ok {
namespace {

TEST(CommandLine, TheFirstAnswerOrUnknownArgumentDecides)
{
    const std::vector<KnownOption> scheduler = {{"-v"}, {"--verbose"}};
    const std::vector<KnownOption> console = {
        {"--scheduler-service"}, {"-platform", true, true}, {"-reverse", false, true}};
    struct Case {
        QStringList args;
        const std::vector<KnownOption>* known;
        CommandLineCheck expected;
    };
    using A = CommandLineAnswer;
    const Case cases[] = {
        {{}, &scheduler, {A::Run, {}}},
        {{"-v"}, &scheduler, {A::Run, {}}},
        {{"--verbose", "--help"}, &scheduler, {A::Help, {}}},
        {{"-h"}, &scheduler, {A::Help, {}}},
        {{"--version", "--bogus"}, &scheduler, {A::Version, {}}},
        {{"--bogus", "--help"}, &scheduler, {A::Refused, "unknown option \"--bogus\""}},
        {{"-verbose"}, &scheduler, {A::Refused, "unknown option \"-verbose\""}},
        {{"start"}, &scheduler, {A::Refused, "unexpected argument \"start\""}},
        // Qt's forms: one dash or two, the value apart or after "=".
        {{"-platform", "offscreen", "--reverse"}, &console, {A::Run, {}}},
        {{"--platform", "xcb", "-platform=offscreen"}, &console, {A::Run, {}}},
        // A value is passed over whatever it looks like.
        {{"-platform", "--help"}, &console, {A::Run, {}}},
        {{"-platform"}, &console, {A::Refused, "the option \"-platform\" needs a value"}},
        {{"-reverse=1"}, &console, {A::Refused, "unknown option \"-reverse=1\""}},
        {{"--scheduler-service", "--version"}, &console, {A::Version, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLineCheck check = CheckCommandLine(c.args, *c.known);
        EXPECT_EQ(check.answer, c.expected.answer);
        EXPECT_EQ(check.refusal, c.expected.refusal);
    }
}

}  // namespace
}  // namespace ok
