#include "cli/arguments.h"

#include <string_view>
#include <utility>

#include "cli/argument_values.h"
#include "window/port_value.h"

namespace {

constexpr const char* kSelectorForm =
    "a board's index, such as 0, or its bus and port path, such as 1-1.4";
constexpr const char* kWordForm =
    "a mode word, 0 to 0xFFFF with bit 13 clear, written as a port value is (0954 is decimal)";

ParsedArguments Wrong(std::string error) { return {std::nullopt, std::move(error)}; }

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The words of the command line, one at a time; an option's value may follow it or come after
// "=" in the same word.
class Words {
public:
    explicit Words(const std::vector<std::string>& words) : words_(words) {}

    bool Done() const { return next_ == words_.size(); }
    const std::string& Peek() const { return words_[next_]; }
    std::string Take() { return words_[next_++]; }

    // Splits "--name=value" into its name; the value waits for TakeValue.
    std::string TakeOption() {
        std::string word = Take();
        const std::size_t equals = word.find('=');
        if (word.starts_with("--") && equals != std::string::npos) {
            inlineValue_ = word.substr(equals + 1);
            word.resize(equals);
        }
        return word;
    }
    std::optional<std::string> TakeValue() {
        if (inlineValue_) {
            return std::exchange(inlineValue_, std::nullopt);
        }
        if (Done()) {
            return std::nullopt;
        }
        return Take();
    }
    // An option that takes no value was given one.
    bool HasStrayValue() const { return inlineValue_.has_value(); }

private:
    const std::vector<std::string>& words_;
    std::size_t next_ = 0;
    std::optional<std::string> inlineValue_;
};

struct OptionsBefore {
    std::optional<BoardChoice> board;
    bool modeGiven = false;
    bool noMode = false;
    std::optional<std::uint16_t> modeWord;
    bool json = false;
    std::optional<CliCommand> helpOrVersion;
};

// The options before the command word; an error names the first wrong one.
std::string ParseOptionsBefore(Words& words, OptionsBefore& options) {
    while (!words.Done() && words.Peek().starts_with("-")) {
        const std::string option = words.TakeOption();
        if (option == "--board" || option == "--mode") {
            const auto value = words.TakeValue();
            if (!value) {
                return option +
                       " needs a value: " + (option == "--board" ? kSelectorForm : kWordForm);
            }
            if (option == "--board") {
                const auto selector = ParseBoardSelector(*value);
                if (!selector) {
                    return "bad --board " + Quoted(*value) + ": expected " + kSelectorForm;
                }
                options.board = BoardChoice{*selector, "--board " + *value};
            } else {
                options.modeWord = ParseModeWordArgument(*value);
                if (!options.modeWord) {
                    return "bad --mode " + Quoted(*value) + ": expected " + kWordForm;
                }
                options.modeGiven = true;
            }
            continue;
        }
        if (words.HasStrayValue()) {
            return option + " takes no value";
        }
        if (option == "--no-mode") {
            options.noMode = true;
        } else if (option == "--json") {
            options.json = true;
        } else if (option == "--help") {
            options.helpOrVersion = CliCommand::Help;
            return {};
        } else if (option == "--version") {
            options.helpOrVersion = CliCommand::Version;
            return {};
        } else {
            return "unknown option " + Quoted(option);
        }
    }
    if (options.modeGiven && options.noMode) {
        return "--mode and --no-mode exclude each other";
    }
    return {};
}

std::optional<CliCommand> CommandNamed(std::string_view word) {
    if (word == "list") return CliCommand::List;
    if (word == "mode") return CliCommand::Mode;
    if (word == "write") return CliCommand::Write;
    if (word == "read") return CliCommand::Read;
    if (word == "watch") return CliCommand::Watch;
    return std::nullopt;
}

std::string BadPort(std::string_view text) {
    return "bad PORT " + Quoted(text) + ": expected one of A to E (either case) or 0 to 4";
}

// The command's own arguments, into the invocation; an error names the first wrong one.
std::string ParseCommandArguments(Words& words, const std::string& command,
                                  Invocation& invocation) {
    std::vector<std::string> arguments;
    while (!words.Done()) {
        const std::string_view next = words.Peek();
        const std::string_view name = next.substr(0, next.find('='));
        if (invocation.command == CliCommand::Watch &&
            (name == "--interval" || name == "--count")) {
            const std::string option = words.TakeOption();
            const auto value = words.TakeValue();
            const auto number = value ? ParsePositiveArgument(*value) : std::nullopt;
            if (!number) {
                return "bad " + option + (value ? " " + Quoted(*value) : "") + ": expected " +
                       (option == "--interval" ? "milliseconds" : "a number of lines") +
                       ", a whole number from 1 up";
            }
            (option == "--interval" ? invocation.intervalMs : invocation.count.emplace()) = *number;
            continue;
        }
        arguments.push_back(words.Take());
    }
    const auto unexpected = [&](std::size_t from) {
        return "unexpected argument " + Quoted(arguments[from]) + " after " + command;
    };
    switch (invocation.command) {
        case CliCommand::List:
            return arguments.empty() ? std::string() : unexpected(0);
        case CliCommand::Mode:
            if (arguments.size() > 1) {
                return unexpected(1);
            }
            if (!arguments.empty()) {
                const auto word = ParseModeWordArgument(arguments[0]);
                if (!word) {
                    return "bad WORD " + Quoted(arguments[0]) + ": expected " + kWordForm;
                }
                invocation.modeWord = *word;
            }
            return {};
        case CliCommand::Write:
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
                const auto value = ParsePortValue(arguments[i + 1]);
                if (!value) {
                    return "bad VALUE " + Quoted(arguments[i + 1]) + " for port " + arguments[i] +
                           ": expected a byte, 0 to 255, such as 10, FF, 0x1F or $1F";
                }
                invocation.writes.push_back({*port, *value});
            }
            return {};
        case CliCommand::Read:
        case CliCommand::Watch:
            if (arguments.empty()) {
                return command + " needs a PORT";
            }
            if (invocation.command == CliCommand::Watch && arguments.size() > 1) {
                return unexpected(1);
            }
            for (const std::string& argument : arguments) {
                const auto port = ParsePortArgument(argument);
                if (!port) {
                    return BadPort(argument);
                }
                invocation.ports.push_back(*port);
            }
            return {};
        case CliCommand::Help:
        case CliCommand::Version:
            break;
    }
    return {};
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& arguments,
                               const char* boardVariable) {
    Words words(arguments);
    OptionsBefore options;
    if (std::string error = ParseOptionsBefore(words, options); !error.empty()) {
        return Wrong(std::move(error));
    }
    Invocation invocation;
    if (options.helpOrVersion) {
        invocation.command = *options.helpOrVersion;
        return {invocation, {}};
    }
    if (words.Done()) {
        return Wrong("no command: expected list, mode, write, read or watch");
    }
    const std::string name = words.Take();
    const auto command = CommandNamed(name);
    if (!command) {
        return Wrong("unknown command " + Quoted(name) +
                     ": expected list, mode, write, read or watch");
    }
    invocation.command = *command;
    // The mode command's word is its argument: --mode and --no-mode would only contradict it.
    if (*command == CliCommand::Mode && (options.modeGiven || options.noMode)) {
        return Wrong(std::string(options.noMode ? "--no-mode" : "--mode") +
                     " does not go with mode, which sends the WORD given after it");
    }
    if (std::string error = ParseCommandArguments(words, name, invocation); !error.empty()) {
        return Wrong(std::move(error));
    }
    invocation.json = options.json;
    invocation.modeFirst = options.noMode     ? std::nullopt
                           : options.modeWord ? options.modeWord
                                              : invocation.modeFirst;
    invocation.board = options.board;
    // The variable only matters where a board is opened; list shows every board, whatever it says.
    if (!invocation.board && boardVariable != nullptr && *command != CliCommand::List) {
        const auto selector = ParseBoardSelector(boardVariable);
        if (!selector) {
            return Wrong(std::string("bad ") + kBoardSelectorVariable + " " +
                         Quoted(boardVariable) + ": expected " + kSelectorForm);
        }
        invocation.board =
            BoardChoice{*selector, std::string(kBoardSelectorVariable) + "=" + boardVariable};
    }
    return {invocation, {}};
}
