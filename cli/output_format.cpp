/*
 * Builds the text of each output line without writing it, so a command formats first and then
 * hands the string to its output. The line functions share the small ones for numbers, port
 * letters and JSON strings, which keeps a value looking the same in each command. JSON carries
 * port values as decimal numbers, where text shows them in hexadecimal.
 */
#include "cli/output_format.h"

#include <cstdio>
#include <ctime>

#include "cli/terminal_text.h"

namespace {

constexpr const char* kFieldSeparator = "  ";

// Each value is cast to unsigned because %x and %X expect that type, while narrower arguments
// would arrive promoted to int. Results must fit 31 characters; snprintf cuts off the rest.
template <typename... Values>
std::string Printed(const char* format, Values... values) {
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(values)...);
    return text;
}

// Null and empty mean different things: "?" for a string that could not be read, "-" for a board
// without one.
std::string TextProduct(const char* product) {
    if (product == nullptr) {
        return "?";
    }
    return *product == '\0' ? "-" : ForTheTerminal(product);
}

std::string JsonPortAndValue(std::uint8_t port, std::uint32_t value) {
    return "\"port\":\"" + std::string(1, PortLetter(port)) +
           "\",\"value\":" + std::to_string(value);
}

}  // namespace

std::string FormatPortValue(std::uint32_t value) { return Printed("0x%02X", value); }

std::string FormatModeWord(std::uint16_t word) { return Printed("0x%04X", word); }

// Has no range check: the caller keeps port within 0 to 4, and 3 gives 'D'.
char PortLetter(std::uint8_t port) { return static_cast<char>('A' + port); }

std::string FormatLocalTime(std::chrono::system_clock::time_point time) {
    const auto sinceEpoch = time.time_since_epoch();
    const std::time_t seconds =
        std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch).count();
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    // Continues at the terminator strftime left after its 19 characters; the padding matters,
    // since 7 ms has to read .007 and not .7.
    std::snprintf(text + length, sizeof text - length, ".%03d", static_cast<int>(milliseconds));
    return text;
}

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
        // character; as unsigned it stays above 0x20 and is copied.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20) {
            json += Printed("\\u%04x", byte);
        } else {
            json += c;
        }
    }
    return json + "\"";
}

std::string FormatListLine(const fx2_board_info& board, bool json) {
    const std::string path = board.path;
    const std::string id = Printed("%04x:%04x", board.vid, board.pid);
    if (!json) {
        return std::to_string(board.index) + kFieldSeparator + path + kFieldSeparator + id +
               kFieldSeparator + TextProduct(board.product);
    }
    return "{\"index\":" + std::to_string(board.index) + ",\"path\":" + JsonString(path) +
           ",\"id\":" + JsonString(id) +
           ",\"product\":" + (board.product != nullptr ? JsonString(board.product) : "null") + "}";
}

std::string FormatReadLine(std::uint8_t port, std::uint32_t value, bool json) {
    if (!json) {
        return FormatPortValue(value);
    }
    return "{" + JsonPortAndValue(port, value) + "}";
}

// levels[i] is the level of lines[i], so levels must be at least as long as lines. JSON needs at
// least one line, because the opening brace comes with the first entry.
std::string FormatGetLine(const std::vector<NamedLine>& lines, const std::vector<unsigned>& levels,
                          bool numeric, bool json) {
    std::string line;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string level = std::to_string(levels[i]);
        if (json) {
            line += (i == 0 ? "{" : ",") + JsonString(lines[i].name) + ":" + level;
        } else {
            line += (i == 0 ? "" : " ") + (numeric ? level : lines[i].name + "=" + level);
        }
    }
    return json ? line + "}" : line;
}

std::string FormatWatchLine(std::string_view time, std::uint8_t port, std::uint32_t value,
                            bool json) {
    if (!json) {
        return std::string(time) + " " + FormatPortValue(value);
    }
    return "{\"time\":" + JsonString(time) + "," + JsonPortAndValue(port, value) + "}";
}
