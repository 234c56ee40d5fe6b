/*
 * Turns a line command's arguments into line numbers and levels and checks them before a board is
 * involved. TakeLineArguments loads the names once, resolves the arguments in order and appends
 * them to the invocation, then runs the checks that need the full list: duplicates first, then the
 * direction of the ports. Throughout, a line number is port times 8 plus bit. A helper that can
 * refuse hands back an error text, empty for success, and the first refusal ends the work.
 */
#include "cli/line_arguments.h"

#include <fx2control.h>

#include <memory>
#include <optional>

#include "cli/argument_values.h"
#include "cli/output_format.h"

namespace {

struct NamesFree {
    void operator()(fx2_line_names* names) const { fx2_line_names_free(names); }
};
using LineNames = std::unique_ptr<fx2_line_names, NamesFree>;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The word for messages; a command without a case of its own comes out as get.
const char* CommandName(CliCommand command) {
    switch (command) {
        case CliCommand::Set:
            return "set";
        case CliCommand::Toggle:
            return "toggle";
        case CliCommand::Mon:
            return "mon";
        default:
            return "get";
    }
}

std::string LineNameOf(unsigned line) {
    return {PortLetter(static_cast<std::uint8_t>(line / 8)), static_cast<char>('0' + line % 8)};
}

// The line behind name, or the reason in fx2ctl's words.
std::string FindLine(const fx2_line_names* names, const std::string& name, Invocation& invocation) {
    unsigned line = 0;
    if (fx2_line_find(names, name.c_str(), &line) != FX2_OK) {
        return "bad LINE " + Quoted(name) + ": " + fx2_last_reason();
    }
    // The name stays as typed beside its number, so that later messages can repeat the user's own
    // word.
    invocation.lines.push_back({name, line});
    return {};
}

std::string TakeLevel(const std::string& argument, const fx2_line_names* names,
                      Invocation& invocation) {
    // The first equals sign splits: B0=1 gives the name B0 and the level 1, and B0= hands an empty
    // level to the parser.
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos) {
        return Quoted(argument) + " has no LEVEL: set takes LINE=LEVEL, such as B0=1";
    }
    if (std::string error = FindLine(names, argument.substr(0, equals), invocation);
        !error.empty()) {
        return error;
    }
    const std::string level = argument.substr(equals + 1);
    const auto parsed = ParseLevelArgument(level);
    if (!parsed) {
        return "bad LEVEL " + Quoted(level) + " for " + invocation.lines.back().name +
               ": expected 1 or 0, on or off, high or low, true or false, active or inactive";
    }
    // FindLine has already appended this argument's line, so the level lands at the same index:
    // levels[i] belongs to lines[i], provided both lists started out empty.
    invocation.levels.push_back(*parsed);
    return {};
}

// set, toggle and mon take each line once: two names for one line would contradict each other
// (set) or say the same edge twice (mon).
std::string NamedTwice(const std::vector<NamedLine>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Compares numbers, not names, so that two spellings of one line collide; looking only at
        // earlier entries puts the first mention first in the message.
        for (std::size_t j = 0; j < i; ++j) {
            if (lines[j].line == lines[i].line) {
                return "line " + LineNameOf(lines[i].line) +
                       " named twice: " + Quoted(lines[j].name) + " and " + Quoted(lines[i].name);
            }
        }
    }
    return {};
}

// A write to a port that the mode word sent makes an input changes no pin: refused before it is
// sent. Without a mode word (--no-mode) the board's own is unknown, and the write goes out.
std::string WrittenInput(const Invocation& invocation) {
    if (!invocation.modeFirst) {
        return {};
    }
    for (const NamedLine& named : invocation.lines) {
        const unsigned port = named.line / 8;
        // A single line on an input port refuses the whole command, so the other lines are not
        // written either.
        if (fx2_mode_port_is_output(*invocation.modeFirst, port) == 0) {
            return Quoted(named.name) + " is on port " +
                   PortLetter(static_cast<std::uint8_t>(port)) + ", an input under the mode word " +
                   FormatModeWord(*invocation.modeFirst) + ": " + CommandName(invocation.command) +
                   " writes outputs only (--mode sends another word)";
        }
    }
    return {};
}

}  // namespace

std::string TakeLineArguments(const std::vector<std::string>& arguments, const char* linesFile,
                              Invocation& invocation) {
    const std::string command = CommandName(invocation.command);
    if (arguments.empty()) {
        return command +
               (invocation.command == CliCommand::Set ? " needs LINE=LEVEL" : " needs a LINE");
    }
    fx2_line_names* loaded = nullptr;
    if (fx2_line_names_load(linesFile, &loaded) != FX2_OK) {
        return std::string("bad line names: ") + fx2_last_reason();
    }
    // Owns the names before the first lookup, so that each return below frees them.
    const LineNames names(loaded);
    for (const std::string& argument : arguments) {
        std::string error = invocation.command == CliCommand::Set
                                ? TakeLevel(argument, names.get(), invocation)
                                : FindLine(names.get(), argument, invocation);
        if (!error.empty()) {
            return error;
        }
    }
    // get stops here: reading a line twice contradicts nothing, and a read suits inputs and
    // outputs alike.
    if (invocation.command == CliCommand::Get) {
        return {};
    }
    if (std::string error = NamedTwice(invocation.lines); !error.empty()) {
        return error;
    }
    return invocation.command == CliCommand::Mon ? std::string() : WrittenInput(invocation);
}
