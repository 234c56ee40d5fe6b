/* The board's EEPROM over the I2C bus: found as the chip's boot ROM finds it, read, written in
 * pages with each write cycle waited for, and its size told (protocol/eeprom_protocol.h). */
#ifndef FX2_CONTROL_EEPROM_H
#define FX2_CONTROL_EEPROM_H

#include <stdint.h>

/* Looks for the part at 0x50 (one-byte addresses), then 0x51 (two). */
void eeprom_find(void);
/* 0x50 or 0x51, 0 when no part answered. */
uint8_t eeprom_bus_address(void);
/* 1 or 2 (0: no part). */
uint8_t eeprom_address_bytes(void);
/* What the boot ROM found at power-up (BOARD_EEPROM_BOOT_), as I2CS's ID bits told at start. */
uint8_t eeprom_boot_id(void);
/* 1 on success. address + count must lie within the part's addresses. */
uint8_t eeprom_read(uint16_t address, __xdata uint8_t* into, uint8_t count);
uint8_t eeprom_write(uint16_t address, const __xdata uint8_t* from, uint8_t count);
/* The size as log2, found at the first call and kept; 0 if the part stopped answering. */
uint8_t eeprom_size_log2(void);

#endif
