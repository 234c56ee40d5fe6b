/* What fx2ctl eeprom says: the part the board has, and what the board does with the part's
 * contents at its next power-up, a line each. */
#ifndef FX2CTL_EEPROM_OUTPUT_H
#define FX2CTL_EEPROM_OUTPUT_H

#include <fx2control.h>

#include "cli/text_buffer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* "part: 16384 bytes at I2C 0x51, two-byte addresses, written 32 bytes at a time", or that the
 * board has none. */
void format_eeprom_part(struct text_buffer* line, const struct fx2_eeprom_part* part);

/* "at power-up: the boot ROM found a part of two-byte addresses; the firmware took its
 * settings". */
void format_eeprom_power_up(struct text_buffer* line, const struct fx2_eeprom_part* part);

/* "next power-up: ..." what the contents make the chip do; reason: why it would not start
 * (FX2_BOOT_BROKEN's). */
void format_next_boot(struct text_buffer* line, const struct fx2_eeprom_contents* contents,
                      const char* reason);

/* "settings: serial RIG1, name bench 2, power-on outputs B0=1 B1=0" or "settings: none". */
void format_eeprom_settings(struct text_buffer* line, const struct fx2_eeprom_contents* contents);

#ifdef __cplusplus
}
#endif

#endif
