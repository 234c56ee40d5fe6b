// The command line of fx2-virtual-board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emulator/model/board_faults.h"
#include "virtual_board/eeprom_options.h"

// Each board is a device on the emulated bus and, in the program, a handful of open files.
inline constexpr unsigned kMaxBoards = 16;

struct LauncherOptions {
    // A blank FX2-class chip enumerates with these IDs, and the program looks for them by default.
    std::uint16_t vendorId = 0x04B4;
    std::uint16_t productId = 0x8613;
    std::uint8_t portA = 0x00;
    // Boards 1 to N sit at bus-port paths 1-1 to 1-N, each with its own state; every other
    // option applies to each of them.
    unsigned boards = 1;
    bool noBoard = false;
    bool denyPermission = false;
    BoardFaults faults;  // --fault and --unplug-after
    // An Intel HEX image run in a simulated chip to answer the requests; empty: the board model.
    std::string firmware;
    // A blank chip that takes its firmware from a loader (0xA0 requests) and then runs it.
    bool blank = false;
    // --eeprom and --eeprom-fault: the boards' parts.
    EepromOptions eeprom;
    // The board on the system's own USB stack (gadgetfs or FunctionFS on dummy_hcd) instead of a
    // testbed.
    bool gadget = false;
    // Under --gadget, the user COMMAND runs as; empty: the user sudo came from, else root.
    std::string user;
    // Where the request log goes instead of standard output; empty: standard output.
    std::string logFile;
    bool quiet = false;  // no request log at all
    bool help = false;
    bool version = false;
    // Empty: run fx2-control.
    std::vector<std::string> command;

    unsigned AttachedBoards() const { return noBoard ? 0 : boards; }
};

struct ParsedOptions {
    LauncherOptions options;
    // Empty when the command line was understood; otherwise what was wrong with it.
    std::string error;
};

// arguments: the command line without the program's name.
ParsedOptions ParseLauncherOptions(const std::vector<std::string>& arguments);
// What --help prints; the option list comes from the definitions the parser reads.
std::string LauncherHelp();

// A byte written in hexadecimal, with or without "0x": the form of --port-a and of the
// terminal's "a" command.
std::optional<std::uint8_t> ParseHexByte(const std::string& text);
