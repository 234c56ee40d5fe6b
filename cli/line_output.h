/* How fx2ctl writes. Every line of output is handed on at once, also into a pipe or a file, so
 * that a script, a log or a person watching sees each line as soon as it is made. What goes to
 * standard error is one line per write, so that lines never interleave within a line, and is
 * cleaned of terminal control bytes: it quotes what people typed and what files and variables
 * say. */
#ifndef FX2CTL_LINE_OUTPUT_H
#define FX2CTL_LINE_OUTPUT_H

#include <stdbool.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the line and a newline and flushes them; false if the stream refused them, which it
 * has then said on standard error. */
bool write_line(FILE* stream, const char* line);

/* fx2ctl's own line on standard error: "fx2ctl: " and what failed. */
void say_failure(const char* what);
/* A line with no name, for one that follows a failure ("Try 'fx2ctl --help'."). */
void say_plain(const char* line);

/* From now on the library's reason for each failure the board or the system caused goes to
 * standard error as "fx2-control: " and the sentence, before fx2ctl's own line of what failed. */
void say_library_lines(void);

/* The library's sentence for the latest failure, as the log handler's lines are said: for a
 * failure the library explains but does not log (an argument it refused). */
void say_library_reason(void);

/* "fx2ctl: " and what failed ("reading port A failed"), after the call that failed with code; a
 * refusal (a stall), which is the board's own answer and has no line of the library's, is named
 * as one. */
void say_call_failure(const char* what, int code);

#ifdef __cplusplus
}
#endif

#endif
