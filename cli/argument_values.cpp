#include "cli/argument_values.h"

#include <charconv>

#include "board/mode_setting.h"
#include "protocol/board_protocol.h"
#include "window/port_value.h"

std::optional<std::uint8_t> ParsePortArgument(std::string_view text) {
    if (text.size() != 1) {
        return std::nullopt;
    }
    const char c = text.front();
    const int port = c >= '0' && c <= '9'   ? c - '0'
                     : c >= 'A' && c <= 'Z' ? c - 'A'
                     : c >= 'a' && c <= 'z' ? c - 'a'
                                            : BOARD_PORT_COUNT;
    if (port >= BOARD_PORT_COUNT) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(port);
}

std::optional<std::uint16_t> ParseModeWordArgument(std::string_view text) {
    const auto word = ParseWordValue(text);
    if (!word || (*word & kModeWordAlwaysClear) != 0) {
        return std::nullopt;
    }
    return word;
}

std::optional<std::uint32_t> ParsePositiveArgument(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number == 0) {
        return std::nullopt;
    }
    return number;
}
