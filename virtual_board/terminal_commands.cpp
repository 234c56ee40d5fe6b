#include "virtual_board/terminal_commands.h"

#include <sstream>

#include "virtual_board/launcher_options.h"

const char* const kTerminalCommandHelp =
    "commands: a HEX (set port A, e.g. \"a 5A\"), unplug, plug, help\n";

TerminalCommand ParseTerminalCommand(const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    std::string argument;
    std::string extra;
    words >> verb >> argument >> extra;
    if (!extra.empty()) {
        return {TerminalCommand::Kind::kUnknown};
    }
    if (verb.empty()) {
        return {TerminalCommand::Kind::kNothing};
    }
    if (verb == "a" || verb == "A") {
        if (const auto value = ParseHexByte(argument)) {
            return {TerminalCommand::Kind::kSetPortA, *value};
        }
        return {TerminalCommand::Kind::kUnknown};
    }
    if (!argument.empty()) {
        return {TerminalCommand::Kind::kUnknown};
    }
    if (verb == "unplug") {
        return {TerminalCommand::Kind::kUnplug};
    }
    if (verb == "plug") {
        return {TerminalCommand::Kind::kPlug};
    }
    if (verb == "help" || verb == "?") {
        return {TerminalCommand::Kind::kHelp};
    }
    return {TerminalCommand::Kind::kUnknown};
}
