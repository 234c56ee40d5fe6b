#include "cli/output_format.h"

#include <ctime>

#include "text/hex_format.h"

namespace {

constexpr const char* kFieldSeparator = "  ";

// A product string goes on one line: a character that would break it shows as "?".
std::string OnOneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return line;
}

std::string TextProduct(const std::optional<std::string>& product) {
    if (!product) {
        return "?";
    }
    return product->empty() ? "-" : OnOneLine(*product);
}

std::string JsonPortAndValue(std::uint8_t port, std::int32_t value) {
    return "\"port\":\"" + std::string(1, PortLetter(port)) +
           "\",\"value\":" + std::to_string(value);
}

}  // namespace

std::string FormatPortValue(std::int32_t value) {
    return "0x" + FormatHex(static_cast<std::uint32_t>(value), 2);
}

std::string FormatModeWord(std::uint16_t word) { return "0x" + FormatHex(word, 4); }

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
    std::snprintf(text + length, sizeof text - length, ".%03d", static_cast<int>(milliseconds));
    return text;
}

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20) {
            json += "\\u00" + FormatHex(byte, 2, HexLetters::Lower);
        } else {
            json += c;
        }
    }
    return json + "\"";
}

std::string FormatListLine(const ListedBoard& board, bool json) {
    const std::string path = FormatUsbPortPath(board.path);
    const std::string id = FormatUsbId(board.id);
    if (!json) {
        return std::to_string(board.index) + kFieldSeparator + path + kFieldSeparator + id +
               kFieldSeparator + TextProduct(board.product);
    }
    return "{\"index\":" + std::to_string(board.index) + ",\"path\":" + JsonString(path) +
           ",\"id\":" + JsonString(id) +
           ",\"product\":" + (board.product ? JsonString(*board.product) : "null") + "}";
}

std::string FormatReadLine(std::uint8_t port, std::int32_t value, bool json) {
    if (!json) {
        return FormatPortValue(value);
    }
    return "{" + JsonPortAndValue(port, value) + "}";
}

std::string FormatWatchLine(std::string_view time, std::uint8_t port, std::int32_t value,
                            bool json) {
    if (!json) {
        return std::string(time) + " " + FormatPortValue(value);
    }
    return "{\"time\":" + JsonString(time) + "," + JsonPortAndValue(port, value) + "}";
}
