/* The board a serial number names: the one attached board that gives it, each board asked for its
 * serial-number string with standard requests, as a list asks. Two boards that give the same
 * serial number name neither, so that a program never drives one taken for the other. */
#ifndef FX2_CORE_BOARD_BY_SERIAL_H
#define FX2_CORE_BOARD_BY_SERIAL_H

#include <stdbool.h>

#include "core/board_search.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The board among those found whose serial number is serial, in *found. by_variable: the
 * serial came from FX2_CONTROL_BOARD, which the reason then names. Returns 0, or
 * FX2_ERROR_NO_BOARD with the reason (logged): no board gives it, or two do. */
int core_select_by_serial(const struct core_search* search, const char* serial, bool by_variable,
                          const struct core_found_board** found);

#ifdef __cplusplus
}
#endif

#endif
