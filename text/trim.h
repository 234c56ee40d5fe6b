/* Trimming of blanks and control characters. Plain C, for the library and the window alike. */
#ifndef FX2_TEXT_TRIM_H
#define FX2_TEXT_TRIM_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The text without its leading and trailing characters of codes 0 to 32: its length, and in
 * *start where it begins within text. */
size_t text_trim(const char* text, size_t length, size_t* start);

#ifdef __cplusplus
}

#include <string_view>

inline std::string_view Trim(std::string_view text) {
    std::size_t start = 0;
    const std::size_t length = text_trim(text.data(), text.size(), &start);
    return text.substr(start, length);
}
#endif

#endif
