/* Where the firmware keeps the board's state in external data memory: the port latches A to E,
 * then the mode word low byte first. Plain C, read by the host's simulator driver as well. The
 * build keeps sdcc's own data below this address. */
#ifndef FX2_CONTROL_STATE_LAYOUT_H
#define FX2_CONTROL_STATE_LAYOUT_H

#define STATE_ADDRESS 0x3FF0
#define STATE_PORT_COUNT 5
#define STATE_MODE_WORD_OFFSET STATE_PORT_COUNT

#endif
