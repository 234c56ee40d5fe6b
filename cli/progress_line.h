/* How far a long EEPROM call has got, on a person's terminal: one line on standard error that is
 * written over as the bytes go ("writing: 4096 of 16384 bytes"), ended when the step is done.
 * Nothing of it where standard error is no terminal (a log, a pipe), which would keep every
 * state of it. */
#ifndef FX2CTL_PROGRESS_LINE_H
#define FX2CTL_PROGRESS_LINE_H

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct progress_line {
    bool shown;    /* standard error is a terminal */
    bool open;     /* a line is written and not ended */
    size_t length; /* of what it shows now */
};

/* shown: whether standard error is a terminal. */
void progress_start(struct progress_line* progress);

/* fx2_progress_handler's form, user_data the progress_line. */
void progress_tell(const char* doing, size_t done, size_t total, void* user_data);

/* Ends a line left open (a call that failed half-way), so that what is said next starts a line
 * of its own. */
void progress_end(struct progress_line* progress);

#ifdef __cplusplus
}
#endif

#endif
