#include "cli/arguments.h"

#include <fx2control.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "cli/argument_values.h"
#include "cli/edge_output.h"
#include "cli/help_layout.h"
#include "cli/line_arguments.h"
#include "cli/output_format.h"

namespace {

constexpr const char* kCommandNames = "list, mode, write, read, watch, get, set, toggle or mon";
constexpr const char* kWordForm =
    "a mode word, 0 to 0xFFFF with bit 13 clear, written as a port value is (0954 is decimal)";

// The commands, for the parser and for --help.
constexpr CommandHelp kCommands[] = {
    {"list", "", "one line per attached board:\nINDEX  BUS-PORTPATH  VID:PID  PRODUCT"},
    {"mode", "[WORD]", "send the mode word (default 0x0954) and print it"},
    {"write", "PORT VALUE [PORT VALUE ...]", "write each byte, in order"},
    {"read", "PORT [PORT ...]", "print each port's value"},
    {"watch", "PORT",
     "read PORT every MS milliseconds (default 100); print the time and the value at once and "
     "at each change, until N lines, SIGINT or SIGTERM"},
    {"get", "LINE [LINE ...]", "read each line's port once and print its level: A3=1 relay1=0"},
    {"set", "LINE=LEVEL [LINE=LEVEL ...]",
     "set each line: one read and one write of each port, whose other pins keep their levels"},
    {"toggle", "LINE [LINE ...]", "flip each line: one read and one write of each port"},
    {"mon", "LINE [LINE ...]",
     "read the lines' ports every PERIOD (default 10ms) and print one line per edge: the time, "
     "rising or falling, the line; until N edges, SIGINT or SIGTERM"},
};

constexpr const char* kFooter =
    "PORT is A to E or 0 to 4. VALUE (0 to 255) and WORD (0 to 0xFFFF, bit 13 clear) are\n"
    "read as the window reads its fields: decimal first, then hexadecimal, so 10 is ten,\n"
    "FF is 255, 0x1F, $1F and x1F are 31.\n"
    "\n"
    "LINE is a pin, A0 to E7 (port and bit, either case), or a NAME from the line names:\n"
    "--lines FILE, else $XDG_CONFIG_HOME/fx2-control/lines.conf (~/.config/...) if it\n"
    "exists, with lines of NAME = LINE ('#' starts a comment). LEVEL is 1 or 0, on or off,\n"
    "high or low, true or false, active or inactive. PERIOD is 10 (milliseconds), 500us,\n"
    "10ms or 2s. mon's time is CLOCK_MONOTONIC's seconds; --format FMT takes %l (the line),\n"
    "%E (rising, falling), %e (1, 2), %S (seconds), %U (UTC), %L (local time) and %%.\n"
    "mon polls: a pulse shorter than PERIOD can be missed, and an edge's time is when the\n"
    "board was read, not when the pin changed.\n"
    "\n"
    "Exit status: 0 done, 1 the board could not be opened or a request failed (the reason\n"
    "is on standard error), 2 bad usage (nothing is sent to the board).\n"
    "\n"
    "Environment:\n"
    "  FX2_CONTROL_BOARD     the board when --board is not given\n"
    "  FX2_CONTROL_USB_IDS   the boards' USB IDs, VID:PID[,VID:PID...] (default 04b4:8613)";

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// What a board selector looks like, in the library's words: "expected a board's index, ...".
std::string SelectorForm(const char* text = "") {
    fx2_check_selector(text);
    return fx2_last_reason();
}

// What the person typed, as the parser hands it over, before any of it is checked.
struct TypedCommandLine {
    std::string board;
    std::string mode;
    bool noMode = false;
    bool json = false;
    std::string lines;
    // --json and --lines after the command word, where the command takes them.
    bool commandJson = false;
    std::string commandLines;
    std::string interval;
    std::string count;
    bool numeric = false;
    std::string edges;
    std::string debounce;
    std::string period;
    std::string edgeCount;
    bool utc = false;
    bool localTime = false;
    std::string format;
    CLI::Option* boardOption = nullptr;
    CLI::Option* modeOption = nullptr;
    CLI::Option* linesOption = nullptr;
    CLI::Option* intervalOption = nullptr;
    CLI::Option* countOption = nullptr;
    CLI::Option* edgesOption = nullptr;
    CLI::Option* debounceOption = nullptr;
    CLI::Option* periodOption = nullptr;
    CLI::Option* edgeCountOption = nullptr;
    CLI::Option* formatOption = nullptr;
};

// The parser's definitions: the options, the commands and their own options. Everything else a
// command is given is one of its arguments, in the order typed.
std::unique_ptr<CLI::App> DefineCommandLine(TypedCommandLine& typed) {
    auto app = std::make_unique<CLI::App>(
        "Drives a USB input/output board built on an FX2-class USB microcontroller from the\n"
        "command line, the way the fx2-control window does.",
        "fx2ctl");
    app->formatter(std::make_shared<HelpLayout>(kCommands, kFooter));
    app->allow_extras();
    app->require_subcommand(0, 1);
    app->option_defaults()->group("Options (before COMMAND; --json and --lines also after it)");
    // Made again below, after the options, where --help shows it.
    app->set_help_flag();
    typed.boardOption = app->add_option("--board", typed.board,
                                        "the board: its index as list prints it (default 0), or "
                                        "its bus and port path, such as 1-1.4")
                            ->type_name("SELECTOR");
    typed.modeOption =
        app->add_option("--mode", typed.mode,
                        "the mode word the commands but list and mode send first (default "
                        "0x0954)")
            ->type_name("WORD");
    auto* noMode =
        app->add_flag("--no-mode", typed.noMode, "the commands but list and mode send no mode word")
            ->disable_flag_override();
    typed.modeOption->excludes(noMode);
    app->add_flag("--json", typed.json,
                  "list, read, watch, get and mon print one JSON object per line")
        ->disable_flag_override();
    typed.linesOption = app->add_option("--lines", typed.lines,
                                        "the line names for get, set, toggle and mon (default "
                                        "$XDG_CONFIG_HOME/fx2-control/lines.conf)")
                            ->type_name("FILE");
    app->set_help_flag("-h,--help", "print this help and exit");
    app->set_version_flag("--version", std::string("fx2ctl ") + fx2_version(),
                          "print the version and exit");
    for (const CommandHelp& command : kCommands) {
        CLI::App* sub = app->add_subcommand(command.name, command.description);
        sub->allow_extras();
        // "fx2ctl read --help" helps too, rather than reading port "--help".
        sub->set_help_flag("-h,--help");
    }
    // The output form and the names are a command's own choices too, so they may follow its
    // word as its other options do; before it they serve whichever command comes.
    for (const char* command : {"list", "read", "watch", "get", "mon"}) {
        app->get_subcommand(command)
            ->add_flag("--json", typed.commandJson)
            ->disable_flag_override();
    }
    for (const char* command : {"get", "set", "toggle", "mon"}) {
        app->get_subcommand(command)->add_option("--lines", typed.commandLines)->type_name("FILE");
    }
    CLI::App* watch = app->get_subcommand("watch");
    typed.intervalOption = watch->add_option("--interval", typed.interval)->type_name("MS");
    typed.countOption = watch->add_option("--count", typed.count)->type_name("N");
    app->get_subcommand("get")->add_flag("--numeric", typed.numeric)->disable_flag_override();
    CLI::App* mon = app->get_subcommand("mon");
    typed.edgesOption = mon->add_option("--edges", typed.edges)->type_name("rising|falling|both");
    typed.debounceOption = mon->add_option("--debounce", typed.debounce)->type_name("PERIOD");
    typed.periodOption = mon->add_option("--interval", typed.period)->type_name("PERIOD");
    typed.edgeCountOption = mon->add_option("--count", typed.edgeCount)->type_name("N");
    mon->add_flag("--utc", typed.utc)->disable_flag_override();
    mon->add_flag("--localtime", typed.localTime)->disable_flag_override();
    typed.formatOption = mon->add_option("--format", typed.format)->type_name("FMT");
    return app;
}

constexpr const char* kPeriodForm = "a period, such as 10 (milliseconds), 500us, 10ms or 2s";
constexpr const char* kEdgesForm = "rising, falling or both";

// What an option of a command takes, for the complaint when it has no value.
std::string ExpectedValue(const std::string& command, const std::string& option) {
    if (option == "--lines") {
        return "a file of line names";
    }
    if (command == "mon") {
        return option == "--count"    ? "a number of edges, a whole number from 1 up"
               : option == "--edges"  ? kEdgesForm
               : option == "--format" ? "a format, such as '%S %E %l'"
                                      : kPeriodForm;
    }
    return option == "--interval" ? "milliseconds, a whole number from 1 up"
                                  : "a number of lines, a whole number from 1 up";
}

// The parser's own complaint, in fx2ctl's words; app has the command it was parsing, if any.
std::string Complaint(const CLI::App& app, const CLI::ParseError& error) {
    const std::string said = error.what();
    if (error.get_name() == "ExcludesError") {
        return "--mode and --no-mode exclude each other";
    }
    if (said.find("disallowed flag override") != std::string::npos) {
        return "--" + said.substr(0, said.find(' ')) + " takes no value";
    }
    const std::string option = said.substr(0, said.find(':'));
    if (said.find("required") != std::string::npos && said.find("missing") != std::string::npos) {
        if (option == "--board") {
            return "--board needs a value: " + SelectorForm();
        }
        if (option == "--mode") {
            return "--mode needs a value: " + std::string(kWordForm);
        }
        const auto commands = app.get_subcommands();
        return "bad " + option + ": expected " +
               ExpectedValue(commands.empty() ? "" : commands.front()->get_name(), option);
    }
    if (said.find("At Most") != std::string::npos) {
        return option + " given more than once";
    }
    return said;
}

// Splits the words at the "--" that ends the options: the command's arguments after it are
// taken as they are.
std::pair<std::vector<std::string>, std::vector<std::string>> SplitAtEndOfOptions(
    std::vector<std::string> words) {
    std::size_t at = 0;
    while (at < words.size() && words[at].starts_with("-") && words[at] != "--") {
        at += (words[at] == "--board" || words[at] == "--mode" || words[at] == "--lines") ? 2u : 1u;
    }
    if (at < words.size() && words[at] == "--") {
        // Before the command word it ends every option: the next word is the command, even one
        // that looks like an option, and the words after it are the command's arguments.
        words.erase(words.begin() + static_cast<long>(at));
        const std::size_t command =
            (at < words.size() && !words[at].starts_with("-")) ? at + 1 : at;
        std::vector<std::string> after(words.begin() + static_cast<long>(command), words.end());
        words.erase(words.begin() + static_cast<long>(command), words.end());
        return {std::move(words), std::move(after)};
    }
    const auto end = std::find(words.begin() + static_cast<long>(std::min(at + 1, words.size())),
                               words.end(), "--");
    std::vector<std::string> after(end == words.end() ? end : end + 1, words.end());
    words.erase(end, words.end());
    return {std::move(words), std::move(after)};
}

std::string BadPort(std::string_view text) {
    return "bad PORT " + Quoted(text) + ": expected one of A to E (either case) or 0 to 4";
}

std::string Unexpected(const std::string& argument, const std::string& command) {
    return "unexpected argument " + Quoted(argument) + " after " + command;
}

std::string TakeMode(const std::vector<std::string>& arguments, Invocation& invocation) {
    if (arguments.size() > 1) {
        return Unexpected(arguments[1], "mode");
    }
    if (!arguments.empty()) {
        const auto word = ParseModeWordArgument(arguments[0]);
        if (!word) {
            return "bad WORD " + Quoted(arguments[0]) + ": expected " + kWordForm;
        }
        invocation.modeWord = *word;
    }
    return {};
}

std::string TakeWrites(const std::vector<std::string>& arguments, Invocation& invocation) {
    if (arguments.empty() || arguments.size() % 2 != 0) {
        return "write needs PORT VALUE pairs" +
               (arguments.empty() ? std::string()
                                  : ": " + Quoted(arguments.back()) + " has no VALUE");
    }
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        const auto port = ParsePortArgument(arguments[i]);
        if (!port) {
            return BadPort(arguments[i]);
        }
        const auto value = ParseByteArgument(arguments[i + 1]);
        if (!value) {
            return "bad VALUE " + Quoted(arguments[i + 1]) + " for port " + arguments[i] +
                   ": expected a byte, 0 to 255, such as 10, FF, 0x1F or $1F";
        }
        invocation.writes.push_back({*port, *value});
    }
    return {};
}

std::string TakePorts(const std::vector<std::string>& arguments, const std::string& command,
                      Invocation& invocation) {
    if (arguments.empty()) {
        return command + " needs a PORT";
    }
    if (invocation.command == CliCommand::Watch && arguments.size() > 1) {
        return Unexpected(arguments[1], command);
    }
    for (const std::string& argument : arguments) {
        const auto port = ParsePortArgument(argument);
        if (!port) {
            return BadPort(argument);
        }
        invocation.ports.push_back(*port);
    }
    return {};
}

// watch's --interval and --count, when given.
std::string TakeWatchOptions(const TypedCommandLine& typed, Invocation& invocation) {
    const struct {
        const CLI::Option* option;
        const std::string& text;
        const char* expected;
    } numbers[] = {{typed.intervalOption, typed.interval, "milliseconds"},
                   {typed.countOption, typed.count, "a number of lines"}};
    for (const auto& number : numbers) {
        if (number.option->count() == 0) {
            continue;
        }
        const auto value = ParsePositiveArgument(number.text);
        if (!value) {
            return "bad " + number.option->get_name() + " " + Quoted(number.text) + ": expected " +
                   number.expected + ", a whole number from 1 up";
        }
        (number.option == typed.intervalOption ? invocation.intervalMs
                                               : invocation.count.emplace()) = *value;
    }
    return {};
}

// mon's options, when given.
std::string TakeMonOptions(const TypedCommandLine& typed, Invocation& invocation) {
    const struct {
        const CLI::Option* option;
        const std::string& text;
        std::uint64_t& ns;
    } periods[] = {{typed.periodOption, typed.period, invocation.periodNs},
                   {typed.debounceOption, typed.debounce, invocation.debounceNs}};
    for (const auto& period : periods) {
        if (period.option->count() != 0) {
            const auto ns = ParsePeriodArgument(period.text);
            if (!ns) {
                return "bad " + period.option->get_name() + " " + Quoted(period.text) +
                       ": expected " + kPeriodForm;
            }
            period.ns = *ns;
        }
    }
    if (typed.edgesOption->count() != 0) {
        constexpr struct {
            const char* word;
            int edges;
        } kEdges[] = {
            {"rising", FX2_EDGE_RISING}, {"falling", FX2_EDGE_FALLING}, {"both", FX2_EDGES_BOTH}};
        const auto* found =
            std::find_if(std::begin(kEdges), std::end(kEdges),
                         [&](const auto& kind) { return typed.edges == kind.word; });
        if (found == std::end(kEdges)) {
            return "bad --edges " + Quoted(typed.edges) + ": expected " + kEdgesForm;
        }
        invocation.edges = found->edges;
    }
    if (typed.edgeCountOption->count() != 0) {
        const auto count = ParsePositiveArgument(typed.edgeCount);
        if (!count) {
            return "bad --count " + Quoted(typed.edgeCount) +
                   ": expected a number of edges, a whole number from 1 up";
        }
        invocation.count = *count;
    }
    if (typed.utc && typed.localTime) {
        return "--utc and --localtime exclude each other";
    }
    invocation.edgeClock =
        typed.utc ? EdgeClock::Utc : (typed.localTime ? EdgeClock::Local : EdgeClock::Monotonic);
    if (typed.formatOption->count() != 0) {
        if (typed.utc || typed.localTime || invocation.json) {
            return std::string(typed.utc         ? "--utc"
                               : typed.localTime ? "--localtime"
                                                 : "--json") +
                   " does not go with --format, which says the time with %S, %U or %L";
        }
        if (std::string error = CheckEdgeFormat(typed.format); !error.empty()) {
            return "bad --format " + Quoted(typed.format) + ": " + error;
        }
        invocation.edgeFormat = typed.format;
    }
    return {};
}

// The command's own arguments, into the invocation; an error names the first wrong one.
std::string TakeCommandArguments(const std::string& command,
                                 const std::vector<std::string>& arguments, const char* linesFile,
                                 Invocation& invocation) {
    switch (invocation.command) {
        case CliCommand::List:
            return arguments.empty() ? std::string() : Unexpected(arguments[0], command);
        case CliCommand::Mode:
            return TakeMode(arguments, invocation);
        case CliCommand::Write:
            return TakeWrites(arguments, invocation);
        case CliCommand::Read:
        case CliCommand::Watch:
            return TakePorts(arguments, command, invocation);
        case CliCommand::Get:
        case CliCommand::Set:
        case CliCommand::Toggle:
        case CliCommand::Mon:
            return TakeLineArguments(arguments, linesFile, invocation);
        case CliCommand::Help:
        case CliCommand::Version:
            break;
    }
    return {};
}

const std::map<std::string, CliCommand, std::less<>> kCommandOfName = {
    {"list", CliCommand::List}, {"mode", CliCommand::Mode},     {"write", CliCommand::Write},
    {"read", CliCommand::Read}, {"watch", CliCommand::Watch},   {"get", CliCommand::Get},
    {"set", CliCommand::Set},   {"toggle", CliCommand::Toggle}, {"mon", CliCommand::Mon},
};

// The options before the command word, checked, with --json and --lines from either side of it.
std::string TakeOptions(const TypedCommandLine& typed, Invocation& invocation) {
    if (typed.boardOption->count() != 0) {
        if (fx2_check_selector(typed.board.c_str()) != FX2_OK) {
            return "bad --board " + Quoted(typed.board) + ": " + SelectorForm(typed.board.c_str());
        }
        invocation.board = ChosenBoard{typed.board, "--board " + typed.board};
    }
    if (typed.modeOption->count() != 0) {
        const auto word = ParseModeWordArgument(typed.mode);
        if (!word) {
            return "bad --mode " + Quoted(typed.mode) + ": expected " + kWordForm;
        }
        invocation.modeFirst = *word;
    }
    if (typed.noMode) {
        invocation.modeFirst.reset();
    }
    invocation.json = typed.json || typed.commandJson;
    return {};
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& arguments,
                               const char* boardVariable) {
    TypedCommandLine typed;
    const std::unique_ptr<CLI::App> app = DefineCommandLine(typed);
    auto [words, afterOptions] = SplitAtEndOfOptions(arguments);
    Invocation invocation;
    try {
        std::reverse(words.begin(), words.end());
        app->parse(words);
    } catch (const CLI::CallForHelp&) {
        invocation.command = CliCommand::Help;
        return {invocation, {}};
    } catch (const CLI::CallForVersion&) {
        invocation.command = CliCommand::Version;
        return {invocation, {}};
    } catch (const CLI::ParseError& error) {
        return {std::nullopt, Complaint(*app, error)};
    }
    std::vector<std::string> unclaimed = app->remaining();
    if (!unclaimed.empty() && unclaimed.front().starts_with("-")) {
        return {std::nullopt, "unknown option " + Quoted(unclaimed.front())};
    }
    const std::vector<CLI::App*> given = app->get_subcommands();
    if (given.empty()) {
        if (unclaimed.empty() && afterOptions.empty()) {
            return {std::nullopt, std::string("no command: expected ") + kCommandNames};
        }
        return {std::nullopt,
                "unknown command " +
                    Quoted(unclaimed.empty() ? afterOptions.front() : unclaimed.front()) +
                    ": expected " + kCommandNames};
    }
    const std::string command = given.front()->get_name();
    invocation.command = kCommandOfName.find(command)->second;
    if (std::string error = TakeOptions(typed, invocation); !error.empty()) {
        return {std::nullopt, std::move(error)};
    }
    // The mode command's word is its argument: --mode and --no-mode would only contradict it.
    if (invocation.command == CliCommand::Mode &&
        (typed.modeOption->count() != 0 || typed.noMode)) {
        return {std::nullopt, std::string(typed.noMode ? "--no-mode" : "--mode") +
                                  " does not go with mode, which sends the WORD given after it"};
    }
    std::vector<std::string> commandArguments = given.front()->remaining();
    commandArguments.insert(commandArguments.end(), afterOptions.begin(), afterOptions.end());
    if (std::string error = TakeWatchOptions(typed, invocation); !error.empty()) {
        return {std::nullopt, std::move(error)};
    }
    if (std::string error = TakeMonOptions(typed, invocation); !error.empty()) {
        return {std::nullopt, std::move(error)};
    }
    invocation.numeric = typed.numeric;
    if (invocation.numeric && invocation.json) {
        return {std::nullopt, "--numeric does not go with --json"};
    }
    const CLI::Option* linesAfter = given.front()->get_option_no_throw("--lines");
    const bool linesAfterWord = linesAfter != nullptr && linesAfter->count() != 0;
    const bool linesBeforeWord = typed.linesOption->count() != 0;
    if (linesAfterWord && linesBeforeWord) {
        return {std::nullopt, "--lines given more than once"};
    }
    const char* linesFile = linesAfterWord    ? typed.commandLines.c_str()
                            : linesBeforeWord ? typed.lines.c_str()
                                              : nullptr;
    if (std::string error = TakeCommandArguments(command, commandArguments, linesFile, invocation);
        !error.empty()) {
        return {std::nullopt, std::move(error)};
    }
    // The variable only matters where a board is opened; list shows every board, whatever it says.
    if (!invocation.board && boardVariable != nullptr && invocation.command != CliCommand::List) {
        if (fx2_check_selector(boardVariable) != FX2_OK) {
            return {std::nullopt, "bad FX2_CONTROL_BOARD " + Quoted(boardVariable) + ": " +
                                      SelectorForm(boardVariable)};
        }
        invocation.board =
            ChosenBoard{boardVariable, std::string("FX2_CONTROL_BOARD=") + boardVariable};
    }
    return {invocation, {}};
}

std::string Fx2ctlHelp() {
    TypedCommandLine typed;
    const std::unique_ptr<CLI::App> app = DefineCommandLine(typed);
    std::string help = app->help();
    while (!help.empty() && help.back() == '\n') {
        help.pop_back();
    }
    return help;
}
