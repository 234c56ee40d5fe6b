// Hexadecimal formatting: the window's routine for a 32-bit value, and the forms the tools and the
// emulated board write numbers and bytes in. The one hexadecimal formatter of the program.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum class HexLetters { Upper, Lower };

// The value as unsigned hexadecimal, zero-padded to at least minimumDigits digits (a width of 0
// or less writes just the digits): FormatHex(0xA5, 4) is "00A5", FormatHex(0x4b4, 4, Lower) is
// "04b4".
std::string FormatHex(std::uint32_t value, int minimumDigits,
                      HexLetters letters = HexLetters::Upper);

// The value's 32-bit pattern as unsigned upper-case hexadecimal, zero-padded to at least
// minimumDigits digits: IntToHex(0xA5, 4) is "00A5", IntToHex(-1, 4) is "FFFFFFFF".
std::string IntToHex(std::int32_t value, int minimumDigits);

// Each byte as two upper-case digits, with separator between them: {0x54, 0x09} and " " give
// "54 09".
std::string FormatHexBytes(std::span<const std::uint8_t> bytes, std::string_view separator);
