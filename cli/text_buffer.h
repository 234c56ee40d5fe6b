/* A piece of text that grows as it is written: the lines fx2ctl prints and the sentences it says
 * are made up in one of these, then written out whole. */
#ifndef FX2CTL_TEXT_BUFFER_H
#define FX2CTL_TEXT_BUFFER_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Zero-initialised it is the empty text. */
struct text_buffer {
    char* data;
    size_t length;
    size_t capacity;
};

/* Out of memory ends the program: a command line tool has nothing better to do with it. */
void text_add(struct text_buffer* text, const char* more);
void text_add_bytes(struct text_buffer* text, const char* more, size_t length);
void text_add_char(struct text_buffer* text, char c);
/* "'more'": how fx2ctl quotes what a person typed. */
void text_add_quoted(struct text_buffer* text, const char* more);
void text_printf(struct text_buffer* text, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

/* The text so far, "" when nothing was written. */
const char* text_of(const struct text_buffer* text);
void text_clear(struct text_buffer* text);
void text_free(struct text_buffer* text);

#ifdef __cplusplus
}
#endif

#endif
