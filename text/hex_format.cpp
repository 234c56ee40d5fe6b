#include "text/hex_format.h"

#include <algorithm>

std::string FormatHex(std::uint32_t value, int minimumDigits, HexLetters letters) {
    const char* digitsOf = letters == HexLetters::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string digits;
    do {
        digits.push_back(digitsOf[value & 0xFu]);
        value >>= 4;
    } while (value != 0);
    if (minimumDigits > 0 && digits.size() < static_cast<std::size_t>(minimumDigits)) {
        digits.append(static_cast<std::size_t>(minimumDigits) - digits.size(), '0');
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::string IntToHex(std::int32_t value, int minimumDigits) {
    return FormatHex(static_cast<std::uint32_t>(value), minimumDigits);
}

std::string FormatHexBytes(std::span<const std::uint8_t> bytes, std::string_view separator) {
    std::string text;
    for (std::uint8_t byte : bytes) {
        if (!text.empty()) {
            text += separator;
        }
        text += FormatHex(byte, 2);
    }
    return text;
}
