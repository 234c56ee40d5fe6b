// Turning the text of a port field into the byte to send.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The first reading of a field: decimal, or hexadecimal when the text carries its own prefix.
// -1 when the text is no number at all.
std::int32_t FirstPortConversion(std::string_view text);

// The byte a field stands for, given its first reading: that reading when it is a byte, else
// the trimmed text read again as bare hexadecimal. Empty when neither is a byte.
std::optional<std::uint8_t> FinishPortValue(std::int32_t firstConversion, std::string_view text);

// Both steps at once: "10" is ten, "FF" is 255, "0x1F" is 31, "256" and "300" are no byte.
std::optional<std::uint8_t> ParsePortValue(std::string_view text);

// The same rule for a 16-bit word, such as the board's mode word: "10" is ten, "954" and "0954"
// are decimal 954, "FFFF" and "0x954" are hexadecimal; a value beyond 0xFFFF is no word.
std::optional<std::uint16_t> ParseWordValue(std::string_view text);
