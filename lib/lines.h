// Lines as the library's calls take them: the name of each, and the checks every call that takes
// a list of them makes before anything is sent.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "call_reasons.h"

namespace fx2lib {

inline constexpr unsigned kLinesPerPort = 8;

inline unsigned PortOfLine(unsigned line) { return line / kLinesPerPort; }
inline unsigned BitOfLine(unsigned line) { return 1u << (line % kLinesPerPort); }
// The line's level, 0 or 1, in a value read from its port.
inline unsigned LevelOfLine(unsigned line, unsigned portValue) {
    return (portValue & BitOfLine(line)) != 0 ? 1 : 0;
}

// "A0" ... "E7", either case.
std::optional<unsigned> ParseLineName(std::string_view text);
// "A3" for line 3.
std::string LineName(unsigned line);
// What a line looks like, for the reasons: "A0 to E7 (...)".
extern const char* const kLineForm;

// Whether the lines a call got can be sent: not NULL, at least one, none beyond E7 and, with
// eachOnce, none twice. 0, or FX2_ERROR_INVALID_ARGUMENT with the reason naming the function.
int CheckLines(CallReasons& reasons, const char* function, const unsigned* lines, std::size_t count,
               bool eachOnce);

// The ports the lines lie on, each once, in the order the lines first name them.
std::vector<unsigned> PortsOfLines(const unsigned* lines, std::size_t count);

}  // namespace fx2lib
