/* The settings block the board's EEPROM may hold (protocol/settings_block.h), read at start: the
 * serial number and the name the board shows itself with, and its lines' power-on levels. */
#ifndef FX2_CONTROL_SETTINGS_H
#define FX2_CONTROL_SETTINGS_H

#include <stdint.h>

/* Finds the part, and where it holds a block that passes every check, drives the stored levels
 * (after ports_init) and keeps its strings. Without one the board starts as without a part. */
void settings_load(void);
uint8_t settings_taken(void);
/* Where the serial number's and the name's string descriptors lie, for the chip to send from
 * (even addresses in on-chip RAM); 0 for none. */
uint16_t settings_serial(void);
uint16_t settings_name(void);

#endif
