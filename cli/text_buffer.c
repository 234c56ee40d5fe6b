#include "cli/text_buffer.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void MakeRoom(struct text_buffer* text, size_t more) {
    if (text->length + more + 1 <= text->capacity) {
        return;
    }
    size_t capacity = text->capacity < 64 ? 64 : text->capacity;
    while (capacity < text->length + more + 1) {
        capacity *= 2;
    }
    char* grown = realloc(text->data, capacity);
    if (grown == NULL) {
        fputs("fx2ctl: out of memory\n", stderr);
        exit(1);
    }
    text->data = grown;
    text->capacity = capacity;
}

void text_add_bytes(struct text_buffer* text, const char* more, size_t length) {
    MakeRoom(text, length);
    memcpy(text->data + text->length, more, length);
    text->length += length;
    text->data[text->length] = '\0';
}

void text_add(struct text_buffer* text, const char* more) {
    text_add_bytes(text, more, strlen(more));
}

void text_add_char(struct text_buffer* text, char c) { text_add_bytes(text, &c, 1); }

void text_add_quoted(struct text_buffer* text, const char* more) {
    text_add_char(text, '\'');
    text_add(text, more);
    text_add_char(text, '\'');
}

void text_printf(struct text_buffer* text, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    char small[64];
    const int needed = vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    if (needed < 0) {
        return;
    }
    if ((size_t)needed < sizeof small) {
        text_add_bytes(text, small, (size_t)needed);
        return;
    }
    MakeRoom(text, (size_t)needed);
    va_start(arguments, format);
    vsnprintf(text->data + text->length, (size_t)needed + 1, format, arguments);
    va_end(arguments);
    text->length += (size_t)needed;
}

const char* text_of(const struct text_buffer* text) { return text->data != NULL ? text->data : ""; }

void text_clear(struct text_buffer* text) {
    text->length = 0;
    if (text->data != NULL) {
        text->data[0] = '\0';
    }
}

void text_free(struct text_buffer* text) {
    free(text->data);
    *text = (struct text_buffer){0};
}
