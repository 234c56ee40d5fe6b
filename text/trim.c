#include "text/trim.h"

#include <stdbool.h>

static bool IsBlank(char c) { return (unsigned char)c <= 32; }

size_t text_trim(const char* text, size_t length, size_t* start) {
    size_t first = 0;
    while (first < length && IsBlank(text[first])) {
        ++first;
    }
    while (length > first && IsBlank(text[length - 1])) {
        --length;
    }
    *start = first;
    return length - first;
}
