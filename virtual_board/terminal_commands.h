// What a person can type into the launcher's terminal while the program runs.
#pragma once

#include <cstdint>
#include <string>

struct TerminalCommand {
    enum class Kind { kNothing, kSetPortA, kUnplug, kPlug, kHelp, kUnknown };
    Kind kind = Kind::kNothing;
    std::uint8_t portA = 0;  // for kSetPortA
    unsigned board = 0;      // the board number written before the command; 0: none written
    friend bool operator==(const TerminalCommand&, const TerminalCommand&) = default;
};

// One line, without its newline: "a 5A", "unplug", "plug", "help", each of the first three
// optionally after a board number ("2 unplug"); an empty line is kNothing.
TerminalCommand ParseTerminalCommand(const std::string& line);

// The summary printed for "help" and for a line that is not understood.
extern const char* const kTerminalCommandHelp;
