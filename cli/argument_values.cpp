#include "cli/argument_values.h"

#include <fx2control.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>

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

std::optional<unsigned> ParseLevelArgument(const std::string& text) {
    static constexpr struct {
        const char* word;
        unsigned level;
    } kLevels[] = {{"1", 1},   {"0", 0},    {"on", 1},    {"off", 0},    {"high", 1},
                   {"low", 0}, {"true", 1}, {"false", 0}, {"active", 1}, {"inactive", 0}};
    for (const auto& level : kLevels) {
        if (std::equal(text.begin(), text.end(), level.word, level.word + std::strlen(level.word),
                       [](char typed, char word) {
                           return std::tolower(static_cast<unsigned char>(typed)) == word;
                       })) {
            return level.level;
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> ParsePeriodArgument(const std::string& text) {
    static constexpr struct {
        const char* unit;
        std::uint64_t ns;
    } kUnits[] = {{"us", 1'000}, {"ms", 1'000'000}, {"s", 1'000'000'000}, {"", 1'000'000}};
    const std::size_t digits = text.find_first_not_of("0123456789");
    const std::string number = text.substr(0, digits);
    const std::string unit = digits == std::string::npos ? "" : text.substr(digits);
    std::uint64_t count = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), count);
    if (number.empty() || error != std::errc() || end != number.data() + number.size()) {
        return std::nullopt;
    }
    for (const auto& known : kUnits) {
        if (unit == known.unit) {
            if (count > std::numeric_limits<std::uint64_t>::max() / known.ns) {
                return std::nullopt;
            }
            return count * known.ns;
        }
    }
    return std::nullopt;
}
