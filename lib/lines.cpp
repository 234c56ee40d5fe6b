#include "lines.h"

#include <algorithm>

#include "fx2control.h"

namespace fx2lib {

const char* const kLineForm = "A0 to E7 (a port A to E and a bit 0 to 7, either case)";

std::optional<unsigned> ParseLineName(std::string_view text) {
    if (text.size() != 2) {
        return std::nullopt;
    }
    const char letter = text[0];
    const char digit = text[1];
    const int port = letter >= 'A' && letter <= 'E'   ? letter - 'A'
                     : letter >= 'a' && letter <= 'e' ? letter - 'a'
                                                      : -1;
    if (port < 0 || digit < '0' || digit >= static_cast<char>('0' + kLinesPerPort)) {
        return std::nullopt;
    }
    return static_cast<unsigned>(FX2_LINE(port, digit - '0'));
}

std::string LineName(unsigned line) {
    return {static_cast<char>('A' + line / kLinesPerPort),
            static_cast<char>('0' + line % kLinesPerPort)};
}

int CheckLines(CallReasons& reasons, const char* function, const unsigned* lines, std::size_t count,
               bool eachOnce) {
    const std::string call = function;
    if (lines == nullptr || count == 0) {
        return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT, call + " got no lines");
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (lines[i] >= FX2_LINE_COUNT) {
            return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT,
                                call + " got line " + std::to_string(lines[i]) +
                                    ", which does not exist: lines are 0 (A0) to 39 (E7)");
        }
        if (eachOnce && std::find(lines, lines + i, lines[i]) != lines + i) {
            return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT,
                                call + " got line " + LineName(lines[i]) + " twice");
        }
    }
    return FX2_OK;
}

std::vector<unsigned> PortsOfLines(const unsigned* lines, std::size_t count) {
    std::vector<unsigned> ports;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned port = PortOfLine(lines[i]);
        if (std::find(ports.begin(), ports.end(), port) == ports.end()) {
            ports.push_back(port);
        }
    }
    return ports;
}

}  // namespace fx2lib

extern "C" int fx2_parse_line(const char* text, unsigned int* line) {
    fx2lib::CallReasons reasons;
    const auto parsed = text != nullptr ? fx2lib::ParseLineName(text) : std::nullopt;
    if (!parsed || line == nullptr) {
        return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT,
                            std::string("expected ") + fx2lib::kLineForm);
    }
    *line = *parsed;
    return FX2_OK;
}
