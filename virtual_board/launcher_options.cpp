#include "virtual_board/launcher_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <functional>
#include <string_view>

#include "usb_id/usb_id_list.h"
#include "virtual_board/launcher_help.h"

namespace {

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text, int base) {
    Number number{};
    if (text.empty() || text.front() == '+' || text.front() == '-') {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

std::string_view WithoutHexPrefix(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
    }
    return text;
}

std::optional<unsigned> ParseRequestNumber(std::string_view text) {
    const auto number = ParseNumber<unsigned>(text, 10);
    if (!number || *number == 0) {
        return std::nullopt;
    }
    return number;
}

// The field of BoardFaults that a fault's name schedules.
std::optional<unsigned>* FaultSlot(std::string_view name, BoardFaults& faults) {
    if (name == "stall") {
        return &faults.stallOn;
    }
    if (name == "no-answer") {
        return &faults.noAnswerOn;
    }
    if (name == "short") {
        return &faults.shortReplyOn;
    }
    return nullptr;
}

// An option's reader refuses a value by throwing; CLI11 puts the option's name before the reason.
[[noreturn]] void Refuse(const std::string& reason) { throw CLI::ValidationError(reason); }

using ValueReader = std::function<void(const std::string& value)>;

void ReadFault(const std::string& value, BoardFaults& faults) {
    const auto colon = value.find(':');
    const auto number = ParseRequestNumber(std::string_view(value).substr(0, colon));
    auto* slot = colon == std::string::npos ? nullptr : FaultSlot(value.substr(colon + 1), faults);
    if (!number || slot == nullptr) {
        Refuse("wants N:stall, N:no-answer or N:short, N counting requests from 1");
    }
    if (slot->has_value()) {
        Refuse("each kind of fault can be scheduled once");
    }
    *slot = number;
}

// Every option: its names, the name of its value, what --help says of it and how its value is
// read. The help is made from these very definitions.
void DefineOptions(CLI::App& app, LauncherOptions& options) {
    // An option given twice counts as last given; each value is read, so a bad one is refused.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    const auto value = [&app](const char* name, const char* valueName, const char* description,
                              ValueReader read) {
        app.add_option(name)->type_name(valueName)->description(description)->each(std::move(read));
    };
    const auto flag = [&app](const char* name, bool& set, const char* description) {
        app.add_flag(name, set, std::string(description))->disable_flag_override();
    };
    value("--usb-id", "VID:PID", "the board's USB IDs, in hexadecimal (default 04b4:8613)",
          [&options](const std::string& text) {
              const auto id = ParseUsbId(text);
              if (!id) {
                  Refuse("wants VID:PID in hexadecimal, such as 04b4:8613");
              }
              options.vendorId = id->vendor;
              options.productId = id->product;
          });
    value("--port-a", "VALUE", "the value on port A's input pins, in hexadecimal (default 00)",
          [&options](const std::string& text) {
              const auto byte = ParseHexByte(text);
              if (!byte) {
                  Refuse("wants a byte in hexadecimal, 00 to FF");
              }
              options.portA = *byte;
          });
    flag("--no-board", options.noBoard, "attach no board at all; the program finds none");
    flag("--deny-permission", options.denyPermission,
         "attach the board but deny the program permission to open it");
    value("--fault", "N:KIND",
          "the N-th request (from 1) fails; KIND is one of\n"
          "  stall      the board refuses it (a USB stall)\n"
          "  no-answer  the board never answers it; the host's timeout ends it\n"
          "  short      the board sends only the first byte of its reply\n"
          "each KIND can be given once",
          [&options](const std::string& text) { ReadFault(text, options.faults); });
    value("--unplug-after", "N", "unplug the board once it has answered the N-th request",
          [&options](const std::string& text) {
              const auto number = ParseRequestNumber(text);
              if (!number) {
                  Refuse("wants a request count from 1");
              }
              options.faults.unplugAfter = number;
          });
    value("--firmware", "IMAGE",
          "answer each request by running the firmware image (Intel HEX) in a\n"
          "simulated chip (ucsim's s51) instead of the board's model",
          [&options](const std::string& text) {
              if (text.empty()) {
                  Refuse("wants the path of a firmware image (.ihx)");
              }
              options.firmware = text;
          });
    flag("--blank", options.blank,
         "attach a blank chip: its core answers a loader's requests (0xA0) and\n"
         "the standard ones from its own tables, and once the loader lets its CPU\n"
         "run (fxload does), the loaded firmware runs in a simulated chip, comes\n"
         "back on the bus and answers");
    DefineEepromOptions(app, options.eeprom);
    value("--boards", "N",
          "attach N boards (1 to 16), at bus-port paths 1-1 to 1-N, each with\n"
          "its own state; with more than one, each log line starts \"board K: \"\n"
          "and every other option applies to each board",
          [&options](const std::string& text) {
              const auto number = ParseRequestNumber(text);
              if (!number || *number > kMaxBoards) {
                  Refuse("wants a number of boards from 1 to " + std::to_string(kMaxBoards));
              }
              options.boards = *number;
          });
    flag("--gadget", options.gadget,
         "put the board on this system's own USB stack (the kernel's dummy_hcd\n"
         "and gadgetfs; FunctionFS for --blank), for every program; without\n"
         "COMMAND, until interrupted. Needs root; one board");
    value("--user", "NAME",
          "with --gadget: run COMMAND as this user (by default the user sudo\n"
          "came from; root only when asked, or when root started the launcher)",
          [&options](const std::string& text) {
              if (text.empty()) {
                  Refuse("wants a user's name");
              }
              options.user = text;
          });
    value("--log", "FILE", "write the request log to FILE instead of standard output",
          [&options](const std::string& text) {
              if (text.empty()) {
                  Refuse("wants the path of a file");
              }
              options.logFile = text;
          });
    flag("--quiet", options.quiet, "write no request log; standard output is COMMAND's alone");
    app.set_help_flag("-h,--help", "print this help and exit");
    flag("-v,--version", options.version, "print the version and exit");
    // The first word that is no option starts the command: what follows is the command's own.
    app.add_option("command", options.command);
    app.positionals_at_end();
    DescribeLauncher(app);
}

// The first word CLI11 could not place: an option it does not know ("--" aside, which it keeps
// there as well).
std::string FirstUnknownOption(const CLI::App& app) {
    for (const std::string& word : app.remaining()) {
        if (word != "--") {
            return word;
        }
    }
    return {};
}

// gadgetfs serves one device, and on the system's stack udev's rules say who may open it.
std::string WhatGadgetCannotDo(const LauncherOptions& options) {
    if (options.boards > 1) {
        return "--gadget serves one board (gadgetfs serves one device)";
    }
    if (options.noBoard) {
        return "--gadget and --no-board exclude each other";
    }
    if (options.denyPermission) {
        return "--gadget and --deny-permission exclude each other: udev's rules decide who "
               "may open the board";
    }
    return {};
}

}  // namespace

std::optional<std::uint8_t> ParseHexByte(const std::string& text) {
    const std::string_view digits = WithoutHexPrefix(text);
    if (digits.size() > 2) {
        return std::nullopt;
    }
    return ParseNumber<std::uint8_t>(digits, 16);
}

ParsedOptions ParseLauncherOptions(const std::vector<std::string>& arguments) {
    ParsedOptions parsed;
    CLI::App app;
    DefineOptions(app, parsed.options);
    std::vector<std::string> lastFirst(arguments.rbegin(), arguments.rend());  // as CLI11 reads
    try {
        app.parse(lastFirst);
    } catch (const CLI::CallForHelp&) {
        parsed.options.help = true;
    } catch (const CLI::ExtrasError&) {
        parsed.error = "unknown option " + FirstUnknownOption(app);
        return parsed;
    } catch (const CLI::ParseError& error) {
        parsed.error = error.what();
        return parsed;
    }
    // CLI11 answers --help before it looks for words it could not place: a mistyped option
    // beside --help is still a mistake.
    if (const std::string unknown = FirstUnknownOption(app); !unknown.empty()) {
        parsed.error = "unknown option " + unknown;
    } else if (parsed.options.blank && !parsed.options.firmware.empty()) {
        parsed.error =
            "--blank and --firmware exclude each other: a blank board gets its "
            "firmware from a loader";
    } else if (parsed.options.quiet && !parsed.options.logFile.empty()) {
        parsed.error = "--quiet and --log exclude each other";
    } else if (!parsed.options.user.empty() && !parsed.options.gadget) {
        parsed.error =
            "--user goes with --gadget: without it the launcher runs COMMAND as its own user";
    } else if (parsed.options.gadget) {
        parsed.error = WhatGadgetCannotDo(parsed.options);
    }
    if (parsed.error.empty() && !parsed.options.help) {
        parsed.error =
            WhatEepromOptionsLack(parsed.options.eeprom, parsed.options.AttachedBoards());
    }
    return parsed;
}

std::string LauncherHelp() {
    LauncherOptions unused;
    CLI::App app;
    DefineOptions(app, unused);
    return app.help();
}
