#include "cli/argument_values.h"

#include <fx2control.h>

#include <charconv>

std::optional<std::uint8_t> ParsePortArgument(const std::string& text) {
    if (text.size() != 1) {
        return std::nullopt;
    }
    const char c = text.front();
    const int port = c >= '0' && c <= '9'   ? c - '0'
                     : c >= 'A' && c <= 'Z' ? c - 'A'
                     : c >= 'a' && c <= 'z' ? c - 'a'
                                            : FX2_PORT_COUNT;
    if (port >= FX2_PORT_COUNT) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(port);
}

std::optional<std::uint8_t> ParseByteArgument(const std::string& text) {
    unsigned value = 0;
    if (fx2_parse_value(text.c_str(), &value) != FX2_OK) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

std::optional<std::uint16_t> ParseModeWordArgument(const std::string& text) {
    unsigned word = 0;
    if (fx2_parse_mode_word(text.c_str(), &word) != FX2_OK) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(word);
}

std::optional<std::uint32_t> ParsePositiveArgument(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number == 0) {
        return std::nullopt;
    }
    return number;
}
