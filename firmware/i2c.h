/* The chip's I2C controller as a master on the board's bus, step by step as its register
 * documentation has them. Each step waits for the controller and returns 0 when the bus failed:
 * no acknowledge, a bus error, or a controller that never finished. */
#ifndef FX2_CONTROL_I2C_H
#define FX2_CONTROL_I2C_H

#include <stdint.h>

/* A START (a repeated START while a transfer is open) and the address byte: the 7-bit bus
 * address shifted up, bit 0 set for a read. 1 if a part acknowledged it. */
uint8_t i2c_start(uint8_t address_byte);
/* A byte of a write. 1 if acknowledged. */
uint8_t i2c_send(uint8_t byte);
/* After a START for a read: count bytes (1 or more), the last one not acknowledged, then the
 * STOP. */
uint8_t i2c_receive(__xdata uint8_t* into, uint8_t count);
/* The STOP, waited for: a START may not follow before it is out. */
void i2c_stop(void);

#endif
