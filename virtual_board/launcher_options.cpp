#include "virtual_board/launcher_options.h"

#include <charconv>
#include <string_view>

#include "usb_id/usb_id_list.h"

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

// Applies one option that takes a value; returns an error text or an empty one.
std::string ApplyValueOption(std::string_view name, std::string_view value,
                             LauncherOptions& options) {
    if (name == "--usb-id") {
        const auto id = ParseUsbId(value);
        if (!id) {
            return "--usb-id wants VID:PID in hexadecimal, such as 04b4:8613";
        }
        options.vendorId = id->vendor;
        options.productId = id->product;
    } else if (name == "--port-a") {
        const auto byte = ParseHexByte(std::string(value));
        if (!byte) {
            return "--port-a wants a byte in hexadecimal, 00 to FF";
        }
        options.portA = *byte;
    } else if (name == "--firmware") {
        if (value.empty()) {
            return "--firmware wants the path of a firmware image (.ihx)";
        }
        options.firmware = value;
    } else if (name == "--fault") {
        const auto colon = value.find(':');
        const auto number = ParseRequestNumber(value.substr(0, colon));
        auto* slot = colon == std::string_view::npos
                         ? nullptr
                         : FaultSlot(value.substr(colon + 1), options.faults);
        if (!number || slot == nullptr) {
            return "--fault wants N:stall, N:no-answer or N:short, N counting requests from 1";
        }
        if (slot->has_value()) {
            return "--fault: each kind of fault can be scheduled once";
        }
        *slot = number;
    } else if (name == "--boards") {
        const auto number = ParseRequestNumber(value);
        if (!number || *number > kMaxBoards) {
            return "--boards wants a number of boards from 1 to " + std::to_string(kMaxBoards);
        }
        options.boards = *number;
    } else {
        const auto number = ParseRequestNumber(value);
        if (!number) {
            return "--unplug-after wants a request count from 1";
        }
        options.faults.unplugAfter = number;
    }
    return {};
}

bool TakesValue(std::string_view name) {
    return name == "--usb-id" || name == "--port-a" || name == "--fault" ||
           name == "--unplug-after" || name == "--firmware" || name == "--boards";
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
    LauncherOptions& options = parsed.options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (argument == "--") {
            options.command.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                   arguments.end());
            break;
        }
        if (!argument.starts_with("-")) {
            options.command.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                                   arguments.end());
            break;
        }
        std::string_view value;
        bool hasInlineValue = false;
        if (const auto equals = argument.find('='); equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
            hasInlineValue = true;
        }
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--no-board") {
            options.noBoard = true;
        } else if (argument == "--deny-permission") {
            options.denyPermission = true;
        } else if (argument == "--blank") {
            options.blank = true;
        } else if (TakesValue(argument)) {
            if (!hasInlineValue) {
                if (i + 1 == arguments.size()) {
                    parsed.error = std::string(argument) + " needs a value";
                    return parsed;
                }
                value = arguments[++i];
            }
            parsed.error = ApplyValueOption(argument, value, options);
            if (!parsed.error.empty()) {
                return parsed;
            }
            continue;
        } else {
            parsed.error = "unknown option " + std::string(argument);
            return parsed;
        }
        if (hasInlineValue) {
            parsed.error = std::string(argument) + " takes no value";
            return parsed;
        }
    }
    if (options.blank && !options.firmware.empty()) {
        parsed.error =
            "--blank and --firmware exclude each other: a blank board gets its "
            "firmware from a loader";
    }
    return parsed;
}
