// Integer conversion of a whole text, with a default for anything that is not a number.
#pragma once

#include <cstdint>
#include <string_view>

// Converts the whole text to a signed 32-bit integer, or returns defaultValue. Accepted: leading
// spaces (code 32 only), an optional sign, then either a hexadecimal prefix ("$", "x", "X", "0x",
// "0X") and one or more hexadecimal digits, or one or more decimal digits. Decimal takes the sign
// and must fit the signed range; hexadecimal is a 32-bit pattern (above 0xFFFFFFFF fails, from
// 0x80000000 up comes out negative) and a sign before it changes nothing. Nothing may follow.
std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue);
