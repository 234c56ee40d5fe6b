/* Integer conversion of a whole text, with a default for anything that is not a number. Plain C,
 * so that the library and the window read numbers by one routine; C++ gets its own spelling. */
#ifndef FX2_TEXT_INT_CONVERSION_H
#define FX2_TEXT_INT_CONVERSION_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Converts the whole text (length bytes, which may hold a NUL) to a signed 32-bit integer, or
 * returns default_value. Accepted: leading spaces (code 32 only), an optional sign, then either a
 * hexadecimal prefix ("$", "x", "X", "0x", "0X") and one or more hexadecimal digits, or one or more
 * decimal digits. Decimal takes the sign and must fit the signed range; hexadecimal is a 32-bit
 * pattern (above 0xFFFFFFFF fails, from 0x80000000 up comes out negative) and a sign before it
 * changes nothing. Nothing may follow. */
int32_t text_to_int_def(const char* text, size_t length, int32_t default_value);

#ifdef __cplusplus
}

#include <string_view>

inline std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue) {
    return text_to_int_def(text.data(), text.size(), defaultValue);
}
#endif

#endif
