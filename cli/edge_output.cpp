/*
 * Turns one edge into one line of text. FormatEdgeLine takes the person's format if there is one,
 * else JSON, else tab-separated fields, and the clock counts only for the last two.
 * CheckEdgeFormat asks the same Specified function that later fills the format in, so a new
 * specifier added there is accepted and printed alike; only the list in the error message needs
 * changing by hand. Nothing is kept between calls.
 */
#include "cli/edge_output.h"

#include <cstdio>
#include <ctime>

#include "cli/output_format.h"

namespace {

constexpr std::uint64_t kNsPerSecond = 1'000'000'000;

// The date and time of a moment, with nanoseconds; in UTC or in local time.
std::string CalendarTime(std::uint64_t ns, bool utc) {
    // The division drops the fraction, which is added back below: 1,500,000,000 ns gives second 1
    // and remainder 500,000,000, so UTC reads 1970-01-01T00:00:01.500000000Z.
    const auto seconds = static_cast<std::time_t>(ns / kNsPerSecond);
    std::tm parts{};
    if (utc) {
        gmtime_r(&seconds, &parts);
    } else {
        localtime_r(&seconds, &parts);
    }
    char text[48];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    // strftime's length leaves out the terminating null, so the fraction starts on top of it and
    // continues the same string.
    std::snprintf(text + length, sizeof text - length, ".%09llu%s",
                  static_cast<unsigned long long>(ns % kNsPerSecond), utc ? "Z" : "");
    return text;
}

// Whatever is not FX2_EDGE_RISING counts as falling; %e makes the same split with 1 and 2.
const char* KindWord(int kind) { return kind == FX2_EDGE_RISING ? "rising" : "falling"; }

std::string Time(const fx2_edge& edge, EdgeClock clock) {
    switch (clock) {
        case EdgeClock::Utc:
            return FormatUtcTime(edge.realtime_ns);
        case EdgeClock::Local:
            return FormatLocalTimeNs(edge.realtime_ns);
        case EdgeClock::Monotonic:
            break;
    }
    return FormatSeconds(edge.monotonic_ns);
}

// What a specifier (the character after %) stands for; nothing for one that is unknown.
std::optional<std::string> Specified(char specifier, const fx2_edge& edge, std::string_view name) {
    switch (specifier) {
        case 'l':
            return std::string(name);
        case 'E':
            return KindWord(edge.kind);
        case 'e':
            return std::to_string(edge.kind == FX2_EDGE_RISING ? 1 : 2);
        case 'S':
            return FormatSeconds(edge.monotonic_ns);
        case 'U':
            return FormatUtcTime(edge.realtime_ns);
        case 'L':
            return FormatLocalTimeNs(edge.realtime_ns);
        case '%':
            return "%";
        default:
            return std::nullopt;
    }
}

}  // namespace

std::string FormatSeconds(std::uint64_t ns) {
    char text[32];
    // The remainder is padded to nine digits: 5,000,000,042 ns is "5.000000042", where an unpadded
    // 42 would read as 0.42 s.
    std::snprintf(text, sizeof text, "%llu.%09llu",
                  static_cast<unsigned long long>(ns / kNsPerSecond),
                  static_cast<unsigned long long>(ns % kNsPerSecond));
    return text;
}

std::string FormatUtcTime(std::uint64_t ns) { return CalendarTime(ns, true); }

std::string FormatLocalTimeNs(std::uint64_t ns) { return CalendarTime(ns, false); }

std::string CheckEdgeFormat(std::string_view format) {
    // A zeroed edge is enough, as only whether Specified knows the character matters; the text it
    // makes is dropped.
    const fx2_edge any{};
    // The search resumes after the specifier, so the second % of "%%l" is not taken for the start
    // of "%l".
    for (std::size_t at = format.find('%'); at != std::string_view::npos;
         at = format.find('%', at + 2)) {
        // Has to come before format[at + 1] is read, which would lie past the end.
        if (at + 1 == format.size()) {
            return "it ends in a lone %";
        }
        if (!Specified(format[at + 1], any, "")) {
            return "unknown %" + std::string(1, format[at + 1]) +
                   ": expected %l, %E, %e, %S, %U, %L or %%";
        }
    }
    return {};
}

std::string FormatEdgeLine(const fx2_edge& edge, std::string_view name, const EdgeStyle& style) {
    if (style.format) {
        std::string line;
        const std::string& format = *style.format;
        for (std::size_t at = 0; at < format.size(); ++at) {
            // "%l:%E" for a rising A3 gives "A3:rising". A lone or unknown % is copied as it
            // stands, and the extra ++at on a match skips the specifier's character.
            const auto specified = format[at] == '%' && at + 1 < format.size()
                                       ? Specified(format[at + 1], edge, name)
                                       : std::nullopt;
            if (specified) {
                line += *specified;
                ++at;
            } else {
                line += format[at];
            }
        }
        return line;
    }
    const std::string time = Time(edge, style.clock);
    if (style.json) {
        return "{\"time\":" + JsonString(time) + ",\"line\":" + JsonString(name) + ",\"edge\":\"" +
               KindWord(edge.kind) + "\"}";
    }
    return time + "\t" + KindWord(edge.kind) + "\t" + std::string(name);
}
