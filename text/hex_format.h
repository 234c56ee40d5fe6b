// Hexadecimal formatting of a 32-bit value.
#pragma once

#include <cstdint>
#include <string>

// The value's 32-bit pattern as unsigned upper-case hexadecimal, zero-padded to at least
// minimumDigits digits: IntToHex(0xA5, 4) is "00A5", IntToHex(-1, 4) is "FFFFFFFF".
std::string IntToHex(std::int32_t value, int minimumDigits);
