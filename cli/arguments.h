// fx2ctl's command line: options first, then the command word and its arguments.
//
//   fx2ctl [--board SELECTOR] [--mode WORD | --no-mode] [--json] [--lines FILE] COMMAND
//          [ARGUMENT...]
//   fx2ctl -h | --help | --version
//
// After the command word only the command's own options are options (watch's --interval and
// --count, get's --numeric, mon's, and --json and --lines where the command prints JSON or takes
// lines); every other word is an argument, so "write B -0x10" writes 16. Options take their
// value as the next word or after "=" (--board=1-1.4); "--" ends the options. Everything is
// checked here, before anything reaches a board.
#pragma once

#include <fx2control.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class CliCommand { List, Mode, Write, Read, Watch, Get, Set, Toggle, Mon, Help, Version };

// The board a person chose: the selector, and how they said it for messages ("--board 1-1.4",
// "FX2_CONTROL_BOARD=1").
struct ChosenBoard {
    std::string selector;
    std::string saidAs;
    friend bool operator==(const ChosenBoard&, const ChosenBoard&) = default;
};

struct PortWrite {
    std::uint8_t port = 0;
    std::uint8_t value = 0;
    friend bool operator==(const PortWrite&, const PortWrite&) = default;
};

// A line as the person named it ("relay1", "a3"), and the line it stands for.
struct NamedLine {
    std::string name;
    unsigned line = 0;
    friend bool operator==(const NamedLine&, const NamedLine&) = default;
};

// How mon says when it saw an edge: CLOCK_MONOTONIC's seconds, UTC, or local time.
enum class EdgeClock { Monotonic, Utc, Local };

// The window's mode word.
inline constexpr std::uint16_t kWindowModeWord = FX2_MODE_WORD_DEFAULT;

struct Invocation {
    CliCommand command = CliCommand::Help;
    // --board, else FX2_CONTROL_BOARD; nothing: the first board.
    std::optional<ChosenBoard> board;
    // Sent before read, write and watch; nothing with --no-mode.
    std::optional<std::uint16_t> modeFirst = kWindowModeWord;
    bool json = false;
    std::uint16_t modeWord = kWindowModeWord;  // mode's WORD
    std::vector<std::uint8_t> ports;           // read's; watch's one
    std::vector<PortWrite> writes;             // write's, in order
    std::uint32_t intervalMs = 100;            // watch
    std::optional<std::uint32_t> count;        // watch: lines before it ends; mon: edges
    std::vector<NamedLine> lines;              // get's, set's, toggle's and mon's, in order
    std::vector<unsigned> levels;              // set's, one for each line
    bool numeric = false;                      // get --numeric
    int edges = FX2_EDGES_BOTH;                // mon --edges
    std::uint64_t periodNs = 10'000'000;       // mon --interval
    std::uint64_t debounceNs = 0;              // mon --debounce
    EdgeClock edgeClock = EdgeClock::Monotonic;
    std::optional<std::string> edgeFormat;  // mon --format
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

// --help's text, made from the same definitions the parsing uses; ends without a newline.
std::string Fx2ctlHelp();
