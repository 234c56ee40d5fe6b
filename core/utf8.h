/* UTF-8 as the library checks text that comes from outside (a file, a setting, a device): only
 * well-formed sequences count, no overlong form, no surrogate, nothing past U+10FFFF. */
#ifndef FX2_CORE_UTF8_H
#define FX2_CORE_UTF8_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The length (1 to 4) of the well-formed UTF-8 sequence at the start of text (length bytes, at
 * least 1) with its code point in *code, or 0 when the bytes there are none. */
size_t core_decode_utf8(const unsigned char* text, size_t length, uint32_t* code);

#ifdef __cplusplus
}
#endif

#endif
