#include "cli/fx2ctl.h"

#include <cstdio>

#include "cli/commands.h"
#include "cli/usage.h"

int RunFx2ctl(const std::vector<std::string>& arguments, const char* boardVariable) {
    const ParsedArguments parsed = ParseArguments(arguments, boardVariable);
    if (!parsed.invocation) {
        // One line, naming the argument: a script's log shows what was wrong at a glance.
        SayFailure(parsed.error);
        return kExitUsage;
    }
    const Invocation& invocation = *parsed.invocation;
    LineOutput output(stdout);
    switch (invocation.command) {
        case CliCommand::Help:
            return output.Write(kFx2ctlHelp) ? kExitDone : kExitFailed;
        case CliCommand::Version:
            return output.Write(kFx2ctlVersion) ? kExitDone : kExitFailed;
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
    }
    return kExitUsage;
}
