/* The settings block fx2-control's firmware reads from the EEPROM at start
 * (protocol/settings_block.h): made from what a person asks for, each part checked first, and
 * read back from a part's contents with every check the firmware makes. */
#ifndef FX2_LIB_SETTINGS_BLOCK_H
#define FX2_LIB_SETTINGS_BLOCK_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "fx2control.h"
#include "protocol/settings_block.h"

/* The block for settings into block (SETTINGS_LONGEST bytes), its length in *length. Returns 0,
 * or FX2_ERROR_INVALID_ARGUMENT with the reason: a serial number or name that is no USB string
 * or too long for one, a level for a pin that stays an input. */
int lib_make_settings_block(const struct fx2_eeprom_settings* settings, unsigned char* block,
                            size_t* length);

/* The bytes of a block that tell its length: enough to learn how much more to read. */
#define LIB_SETTINGS_LENGTH_KNOWN (SETTINGS_LENGTH + 2)

/* How long the block that starts with bytes (LIB_SETTINGS_LENGTH_KNOWN of them) says it is; 0
 * when they are no block's start (no magic, another version, a length no block has). */
size_t lib_settings_block_length(const unsigned char* bytes);

/* Whether the length bytes are a block the firmware takes, and if so its serial number, name
 * and power-on state into description. */
bool lib_read_settings_block(const unsigned char* block, size_t length,
                             struct fx2_eeprom_contents* description);

/* The block's CRC (settings_block.h) over length bytes. */
uint16_t lib_settings_crc(const unsigned char* bytes, size_t length);

#endif
