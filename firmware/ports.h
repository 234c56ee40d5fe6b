/* Ports A to E and the operating mode, as the vendor requests see them: each pin an input or an
 * output on its own, the latch of an input kept for when it becomes an output. */
#ifndef FX2_CONTROL_PORTS_H
#define FX2_CONTROL_PORTS_H

#include <stdint.h>

#include "protocol/board_protocol.h"

#define PORT_COUNT BOARD_PORT_COUNT

/* Power-up state: latches 0, every pin an input, the mode word 0. */
void ports_init(void);
/* The power-on levels of a settings block, for ports A to E: each port's latch, then its output
 * enables, so that no output drives anything but its stored level. */
void ports_power_on(const __xdata uint8_t* latches, const __xdata uint8_t* outputs);
/* Acts on every field of the word (protocol/mode_word.h), each port's pins all outputs or all
 * inputs, and keeps it. */
void ports_set_mode(uint16_t word);
/* port < PORT_COUNT throughout. The whole latch. */
void ports_write(uint8_t port, uint8_t value);
/* The latch becomes ((latch AND NOT clear) OR set) XOR toggle; the pins change at once. */
void ports_change(uint8_t port, uint8_t set, uint8_t clear, uint8_t toggle);
/* The output enables become (enables AND NOT mask) OR (outputs AND mask). */
void ports_set_directions(uint8_t port, uint8_t mask, uint8_t outputs);
/* Pin by pin: an output's latch bit, an input's pin. */
uint8_t ports_read(uint8_t port);
/* BOARD_STATE_LENGTH bytes, as BOARD_READ_STATE_REQUEST replies them. */
void ports_read_state(volatile __xdata uint8_t* out);

#endif
