/* Text from outside on a person's terminal: what a board names itself with, what a person typed,
 * what a lines file or a variable says. A character in it may move the cursor, start a control
 * sequence or turn the text around. */
#ifndef FX2CTL_TERMINAL_TEXT_H
#define FX2CTL_TERMINAL_TEXT_H

#include <stddef.h>

#include "cli/text_buffer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Adds the length bytes of utf8 to shown with "?" for each character that would act on the
 * terminal rather than show: C0 controls, DEL, C1 controls (U+0080 to U+009F, among them the
 * one-byte control sequence introducer), the directional marks and overrides (U+200E, U+200F,
 * U+202A to U+202E, U+2066 to U+2069), and for each byte that is no part of well-formed UTF-8. */
void add_for_the_terminal(struct text_buffer* shown, const char* utf8, size_t length);

#ifdef __cplusplus
}
#endif

#endif
