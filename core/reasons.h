/* Why the latest call of each thread failed, and the lines a program may ask to hear.
 *
 * Every failure leaves one sentence behind, in the calling thread (core_last_reason): made where
 * the failure is known best, in the words of a person who uses the board, "no board at index 7
 * (2 boards attached: 0 at 1-1, 1 at 1-2)", "reading port A: the board at 1-1 did not answer
 * within 1000 ms". A failure the board or the system caused, rather than the caller, is also
 * handed to the log handler, if a program installed one: nothing is written anywhere else. */
#ifndef FX2_CORE_REASONS_H
#define FX2_CORE_REASONS_H

#include <stddef.h>

#include "fx2control.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Room for the longest sentence: a path as long as the system allows, and more. */
#define CORE_REASON_SIZE 4400

/* Makes the formatted sentence the thread's reason and returns code. */
int core_fail(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));

/* The same, and hands the sentence to the log handler. */
int core_fail_logged(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));

/* A line for the log handler alone, which is no call's reason (devices skipped on the way). */
void core_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* The thread's latest reason; "" before any failure. */
const char* core_last_reason(void);

/* The handler every logged line goes to from now on, with user_data; NULL: none, the lines are
 * dropped. Process-wide; the handler is called on the thread whose call failed, before that call
 * returns, and one line at a time is never promised: it may be called from two threads at once. */
void core_set_log_handler(fx2_log_handler handler, void* user_data);

/* Outside text (a file's, a setting's, a device's) made fit to quote in a sentence that may reach
 * a terminal: each character that would act on the terminal rather than show (C0 controls and NUL,
 * DEL, C1 controls, the directional marks and overrides) and each byte that is no part of
 * well-formed UTF-8 becomes "?". Written into out (size bytes, with the NUL); what does not fit is
 * cut at a character and ends "...". Returns out. */
char* core_clean_text(char* out, size_t size, const char* text, size_t length);

/* Room for a quoted setting or word, cut beyond it. */
#define CORE_QUOTE_SIZE 256

#ifdef __cplusplus
}
#endif

#endif
