// fx2ctl's command line: options first, then the command word and its arguments.
//
//   fx2ctl [--board SELECTOR] [--mode WORD | --no-mode] [--json] COMMAND [ARGUMENT...]
//   fx2ctl --help | --version
//
// After the command word only watch's --interval and --count are options; every other word is an
// argument, so "write B -0x10" writes 16. Options take their value as the next word or after "="
// (--board=1-1.4). Everything is checked here, before anything reaches a board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/mode_setting.h"
#include "driver/board_choice.h"

enum class CliCommand { List, Mode, Write, Read, Watch, Help, Version };

struct PortWrite {
    std::uint8_t port = 0;
    std::uint8_t value = 0;
    friend bool operator==(const PortWrite&, const PortWrite&) = default;
};

struct Invocation {
    CliCommand command = CliCommand::Help;
    // --board, else FX2_CONTROL_BOARD; nothing: the first board.
    std::optional<BoardChoice> board;
    // Sent before read, write and watch; nothing with --no-mode.
    std::optional<std::uint16_t> modeFirst = ModeWord(kOperatingMode);
    bool json = false;
    std::uint16_t modeWord = ModeWord(kOperatingMode);  // mode's WORD
    std::vector<std::uint8_t> ports;                    // read's; watch's one
    std::vector<PortWrite> writes;                      // write's, in order
    std::uint32_t intervalMs = 100;                     // watch
    std::optional<std::uint32_t> count;                 // watch: lines before it ends
};

struct ParsedArguments {
    std::optional<Invocation> invocation;
    // When there is no invocation: one line naming the argument that is wrong.
    std::string error;
};

// arguments: the command line without the program's name. boardVariable: FX2_CONTROL_BOARD's
// value, or null when it is not set; it counts only for commands that open a board.
ParsedArguments ParseArguments(const std::vector<std::string>& arguments,
                               const char* boardVariable);
