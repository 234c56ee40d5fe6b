// fx2ctl's parts as the tests compare them: what its C parser and formatters make, in values that
// gtest prints and compares (optional, vector, string).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/argument_values.h"
#include "cli/arguments.h"
#include "cli/edge_output.h"
#include "cli/fx2ctl.h"
#include "cli/output_format.h"

enum class CliCommand {
    List,
    Mode,
    Write,
    Read,
    Watch,
    Get,
    Set,
    Toggle,
    Mon,
    Direction,
    Info,
    Eeprom,
    Help,
    Version
};
enum class EdgeClock { Monotonic, Utc, Local };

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

struct NamedLine {
    std::string name;
    unsigned line = 0;
    friend bool operator==(const NamedLine&, const NamedLine&) = default;
};

inline void PrintTo(const NamedLine& line, std::ostream* out) {
    *out << line.name << "=" << line.line;
}

struct Invocation {
    CliCommand command = CliCommand::Help;
    std::optional<ChosenBoard> board;
    std::optional<std::uint16_t> modeFirst;
    bool json = false;
    std::uint16_t modeWord = 0;
    std::vector<std::uint8_t> ports;
    std::vector<PortWrite> writes;
    std::uint32_t intervalMs = 0;
    std::optional<std::uint32_t> count;
    std::vector<NamedLine> lines;
    std::vector<unsigned> levels;
    std::vector<unsigned> directions;
    bool quiet = false;
    bool numeric = false;
    int edges = 0;
    std::uint64_t periodNs = 0;
    std::uint64_t debounceNs = 0;
    EdgeClock edgeClock = EdgeClock::Monotonic;
    std::optional<std::string> edgeFormat;
};

struct ParsedArguments {
    std::optional<Invocation> invocation;
    std::string error;
};

// The words with the program's name before them, as main gets them.
class CommandLineWords {
public:
    explicit CommandLineWords(const std::vector<std::string>& words) : words_(words) {
        words_.insert(words_.begin(), "fx2ctl");
        for (std::string& word : words_) {
            pointers_.push_back(word.data());
        }
        pointers_.push_back(nullptr);
    }
    int Count() const { return static_cast<int>(words_.size()); }
    char* const* Words() const { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

inline Invocation InCpp(const invocation& parsed) {
    Invocation view;
    view.command = static_cast<CliCommand>(parsed.command);
    if (parsed.board_selector != nullptr) {
        view.board = ChosenBoard{parsed.board_selector, parsed.board_said_as};
    }
    if (parsed.send_mode) {
        view.modeFirst = parsed.mode_first;
    }
    view.json = parsed.json;
    view.modeWord = parsed.mode_word;
    view.ports.assign(parsed.ports, parsed.ports + parsed.port_count);
    for (std::size_t i = 0; i < parsed.write_count; ++i) {
        view.writes.push_back({parsed.writes[i].port, parsed.writes[i].value});
    }
    view.intervalMs = parsed.interval_ms;
    if (parsed.has_count) {
        view.count = parsed.count;
    }
    for (std::size_t i = 0; i < parsed.line_count; ++i) {
        view.lines.push_back({parsed.lines[i].name, parsed.lines[i].line});
    }
    if (parsed.command == COMMAND_SET) {
        view.levels.assign(parsed.levels, parsed.levels + parsed.line_count);
    }
    if (parsed.command == COMMAND_DIRECTION) {
        view.directions.assign(parsed.directions, parsed.directions + parsed.line_count);
    }
    view.quiet = parsed.quiet;
    view.numeric = parsed.numeric;
    view.edges = parsed.edges;
    view.periodNs = parsed.period_ns;
    view.debounceNs = parsed.debounce_ns;
    view.edgeClock = static_cast<EdgeClock>(parsed.edge_clock);
    if (parsed.edge_format != nullptr) {
        view.edgeFormat = parsed.edge_format;
    }
    return view;
}

inline ParsedArguments ParseArguments(const std::vector<std::string>& words,
                                      const char* boardVariable) {
    const CommandLineWords line(words);
    invocation parsed;
    text_buffer error{};
    ParsedArguments result;
    if (parse_arguments(line.Count(), line.Words(), boardVariable, &parsed, &error)) {
        result.invocation = InCpp(parsed);
    }
    result.error = text_of(&error);
    invocation_free(&parsed);
    text_free(&error);
    return result;
}

inline int RunFx2ctl(const std::vector<std::string>& words, const char* boardVariable) {
    const CommandLineWords line(words);
    return fx2ctl_run(line.Count(), line.Words(), boardVariable);
}

template <typename Value, typename Parse>
std::optional<Value> Parsed(const std::string& text, Parse parse) {
    Value value{};
    return parse(text.c_str(), &value) ? std::optional<Value>(value) : std::nullopt;
}

inline std::optional<std::uint8_t> ParsePortArgument(const std::string& text) {
    return Parsed<std::uint8_t>(text, parse_port_argument);
}
inline std::optional<unsigned> ParseLevelArgument(const std::string& text) {
    return Parsed<unsigned>(text, parse_level_argument);
}
inline std::optional<std::uint64_t> ParsePeriodArgument(const std::string& text) {
    return Parsed<std::uint64_t>(text, parse_period_argument);
}

// What a formatter adds to an empty line.
template <typename Format, typename... Arguments>
std::string Formatted(Format format, Arguments... arguments) {
    text_buffer line{};
    format(&line, arguments...);
    std::string text = text_of(&line);
    text_free(&line);
    return text;
}

inline std::string FormatPortValue(std::uint32_t value) {
    return Formatted(format_port_value, value);
}
inline std::string FormatModeWord(std::uint16_t word) { return Formatted(format_mode_word, word); }
inline std::string FormatListLine(const fx2_board_info& board, bool json) {
    return Formatted(format_list_line, &board, json);
}
inline std::string FormatReadLine(std::uint8_t port, std::uint32_t value, bool json) {
    return Formatted(format_read_line, port, value, json);
}
inline std::string FormatWatchLine(const std::string& time, std::uint8_t port, std::uint32_t value,
                                   bool json) {
    return Formatted(format_watch_line, time.c_str(), port, value, json);
}
inline std::string FormatCalendarTime(std::chrono::system_clock::time_point time, bool utc,
                                      unsigned decimals) {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    return Formatted(format_calendar_time, static_cast<std::uint64_t>(ns), utc, decimals);
}
inline std::string FormatInfoLine(unsigned line, const char* alias, int direction, unsigned level,
                                  bool json) {
    const line_info info{line, alias, direction, level};
    return Formatted(format_info_line, &info, json);
}
inline std::string FormatEdgeLine(const fx2_edge& edge, const std::string& name,
                                  const edge_style& style) {
    return Formatted(format_edge_line, &edge, name.c_str(), &style);
}
