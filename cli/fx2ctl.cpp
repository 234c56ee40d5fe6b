#include "cli/fx2ctl.h"

#include <fx2control.h>

#include <cstdio>

#include "cli/commands.h"

namespace {

// The library says nothing by itself; fx2ctl has its person read why a command failed first, on
// standard error, then its own line of what failed.
void WriteReason(const char* sentence, void*) {
    const std::string line = "fx2-control: " + std::string(sentence) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

int RunFx2ctl(const std::vector<std::string>& arguments, const char* boardVariable) {
    fx2_set_log_handler(WriteReason, nullptr);
    const ParsedArguments parsed = ParseArguments(arguments, boardVariable);
    if (!parsed.invocation) {
        // One line naming the argument, so that a script's log shows what was wrong at a glance,
        // and where to learn more.
        SayFailure(parsed.error);
        SayFailure("Try 'fx2ctl --help'.", FailureLine::Plain);
        return kExitUsage;
    }
    const Invocation& invocation = *parsed.invocation;
    LineOutput output(stdout);
    switch (invocation.command) {
        case CliCommand::Help:
            return output.Write(Fx2ctlHelp()) ? kExitDone : kExitFailed;
        case CliCommand::Version:
            return output.Write(std::string("fx2ctl ") + fx2_version()) ? kExitDone : kExitFailed;
        case CliCommand::List:
            return RunList(invocation, output);
        case CliCommand::Mode:
            return RunMode(invocation, output);
        case CliCommand::Write:
            return RunWrite(invocation);
        case CliCommand::Read:
            return RunRead(invocation, output);
        case CliCommand::Watch:
            return RunWatch(invocation, output);
        case CliCommand::Get:
            return RunGet(invocation, output);
        case CliCommand::Set:
            return RunSet(invocation);
        case CliCommand::Toggle:
            return RunToggle(invocation);
        case CliCommand::Mon:
            return RunMon(invocation, output);
    }
    return kExitUsage;
}
