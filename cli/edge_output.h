// How mon shows an edge: by default CLOCK_MONOTONIC's seconds, the kind and the line, separated
// by tabs ("12345.678901234\trising\tA3"); the time in UTC or local time instead; one JSON object;
// or a format of the person's own.
#pragma once

#include <fx2control.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/arguments.h"

struct EdgeStyle {
    EdgeClock clock = EdgeClock::Monotonic;
    bool json = false;
    std::optional<std::string> format;  // --format's, which says its own time
};

// name: the line as the person named it.
std::string FormatEdgeLine(const fx2_edge& edge, std::string_view name, const EdgeStyle& style);

// "" when every % of format starts a specifier FormatEdgeLine knows, else what is wrong.
std::string CheckEdgeFormat(std::string_view format);

// "12345.678901234": seconds and nanoseconds.
std::string FormatSeconds(std::uint64_t ns);
// "2026-12-15T10:11:12.345678901Z" from nanoseconds since the epoch.
std::string FormatUtcTime(std::uint64_t ns);
// The same in local time, without the Z.
std::string FormatLocalTimeNs(std::uint64_t ns);
