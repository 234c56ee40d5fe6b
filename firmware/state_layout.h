/* Where the firmware keeps the board's state in external data memory: the port latches A to E,
 * then the mode word low byte first. Plain C, read by the host's simulator as well. The 8 KB
 * parts that share the chip's IDs end their on-chip RAM at 0x1FFF, so the block is the last
 * bytes below that; the build keeps sdcc's own data below the block. */
#ifndef FX2_CONTROL_STATE_LAYOUT_H
#define FX2_CONTROL_STATE_LAYOUT_H

#define STATE_ADDRESS 0x1FF0
#define STATE_PORT_COUNT 5
#define STATE_MODE_WORD_OFFSET STATE_PORT_COUNT
#define STATE_RAM_END 0x2000

#endif
