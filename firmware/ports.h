/* Ports A to E and the operating mode, as the vendor requests see them. */
#ifndef FX2_CONTROL_PORTS_H
#define FX2_CONTROL_PORTS_H

#include <stdint.h>

#include "protocol/board_protocol.h"

#define PORT_COUNT BOARD_PORT_COUNT

/* Power-up state: latches 0, the mode word 0. */
void ports_init(void);
/* Acts on every field of the word (protocol/mode_word.h) and keeps it. */
void ports_set_mode(uint16_t word);
/* port < PORT_COUNT. */
void ports_write(uint8_t port, uint8_t value);
uint8_t ports_read(uint8_t port);

#endif
