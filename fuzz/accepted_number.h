// The fuzzer's own reading of the number grammar, kept apart from the routine it judges.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// What the text stands for under the accepted grammar: spaces, an optional sign, then a prefix
// ("$", "x", "X", "0x", "0X") and hexadecimal digits, or decimal digits, and nothing else.
// Empty when the text does not match or its value does not fit.
std::optional<std::int32_t> AcceptedNumber(std::string_view text);
