/* fx2ctl's commands, one file each. Each gets a checked invocation and returns the exit
 * status. */
#ifndef FX2CTL_COMMANDS_H
#define FX2CTL_COMMANDS_H

#include "cli/invocation.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Exit statuses: done; the board could not be opened or a request failed; bad usage or a bad
 * setting. */
#define EXIT_DONE 0
#define EXIT_FAILED 1
#define EXIT_USAGE 2

int run_list(const struct invocation* invocation);
int run_mode(const struct invocation* invocation);
int run_write(const struct invocation* invocation);
int run_read(const struct invocation* invocation);
int run_watch(const struct invocation* invocation);
int run_get(const struct invocation* invocation);
int run_set(const struct invocation* invocation);
int run_toggle(const struct invocation* invocation);
int run_mon(const struct invocation* invocation);
int run_direction(const struct invocation* invocation);
int run_info(const struct invocation* invocation);
int run_eeprom(const struct invocation* invocation);

#ifdef __cplusplus
}
#endif

#endif
