/* The arguments of fx2ctl eeprom: its action (info, read FILE, write FILE, verify FILE, flash,
 * erase) and the options each action takes, checked before anything reaches a board. Whether a
 * serial number, a name or a level at power-up may go into a settings block the library says,
 * when flash builds its image. */
#ifndef FX2CTL_EEPROM_ARGUMENTS_H
#define FX2CTL_EEPROM_ARGUMENTS_H

#include <stdbool.h>
#include <stddef.h>

#include "cli/command_line.h"
#include "cli/invocation.h"
#include "cli/text_buffer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What the command line gave eeprom: the words after it, and the options as typed. */
struct eeprom_words {
    char* const* arguments;
    size_t count;
    const bool* given;         /* by option row */
    const char* const* values; /* by option row */
    const char* const* power_on;
    size_t power_on_count;
};

/* Into invocation->eeprom. False with one line in error naming what is wrong. */
bool take_eeprom_arguments(const struct eeprom_words* words, struct invocation* invocation,
                           struct text_buffer* error);

#ifdef __cplusplus
}
#endif

#endif
