#include "virtual_board/terminal_commands.h"

#include <charconv>
#include <sstream>
#include <vector>

#include "virtual_board/launcher_options.h"

const char* const kTerminalCommandHelp =
    "commands: a HEX (set port A, e.g. \"a 5A\"), unplug, plug, help; with several boards,\n"
    "          the board's number first (\"2 unplug\", \"2 a 5A\"), else board 1\n";

namespace {

// A board number: decimal, from 1.
unsigned BoardNumber(const std::string& word) {
    unsigned number = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (error != std::errc() || end != word.data() + word.size()) {
        return 0;
    }
    return number;
}

}  // namespace

TerminalCommand ParseTerminalCommand(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    TerminalCommand command;
    if (words.empty()) {
        return command;
    }
    if (const unsigned board = BoardNumber(words.front()); board > 0) {
        command.board = board;
        words.erase(words.begin());
    } else if (!words.front().empty() && words.front().front() >= '0' &&
               words.front().front() <= '9') {
        return {TerminalCommand::Kind::kUnknown};  // "0 unplug", "1x unplug"
    }
    using Kind = TerminalCommand::Kind;
    command.kind = Kind::kUnknown;
    if (words.empty()) {
        return command;
    }
    const std::string& verb = words.front();
    if ((verb == "a" || verb == "A") && words.size() == 2) {
        if (const auto value = ParseHexByte(words[1])) {
            command.kind = Kind::kSetPortA;
            command.portA = *value;
        }
        return command;
    }
    if (words.size() != 1) {
        return command;
    }
    if (verb == "unplug") {
        command.kind = Kind::kUnplug;
    } else if (verb == "plug") {
        command.kind = Kind::kPlug;
    } else if ((verb == "help" || verb == "?") && command.board == 0) {
        command.kind = Kind::kHelp;
    }
    return command;
}
