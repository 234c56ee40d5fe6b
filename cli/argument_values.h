/* The words of fx2ctl's command line, each on its own: a port, a byte, a mode word, a count, a
 * level, a period. A byte and a mode word follow the window's value rule (the library's
 * fx2_parse_value), so a value means the same thing in both programs. Each returns false for a
 * word that is none, and leaves *value alone then. */
#ifndef FX2CTL_ARGUMENT_VALUES_H
#define FX2CTL_ARGUMENT_VALUES_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One character: A to E in either case, or 0 to 4; the board's port number. */
bool parse_port_argument(const char* text, uint8_t* port);

/* 0 to 255: "10" is ten, "FF" 255, "0x1F" and "$1F" 31. */
bool parse_byte_argument(const char* text, uint8_t* value);

/* A mode word by the same rule, 0 to 0xFFFF ("0954" is decimal), that a mode setting can carry:
 * bit 13 is always clear in the board's mode word. */
bool parse_mode_word_argument(const char* text, uint16_t* word);

/* A whole number from 1 up, decimal digits only: watch's --interval milliseconds, --count's
 * lines or edges. */
bool parse_positive_argument(const char* text, uint32_t* number);

/* A line's level: 1, on, high, true, active or 0, off, low, false, inactive (either case). */
bool parse_level_argument(const char* text, unsigned* level);

/* A line's direction, FX2_DIRECTION_INPUT or _OUTPUT: input, in, output or out (either case). */
bool parse_direction_argument(const char* text, unsigned* direction);

/* A period in nanoseconds: a whole number of milliseconds ("10"), or with its unit: "500us",
 * "10ms", "2s". 0 is a period too. */
bool parse_period_argument(const char* text, uint64_t* ns);

#ifdef __cplusplus
}
#endif

#endif
