/* Where fx2-control's firmware keeps the board's state in external data memory, for a debugger
 * or the host's simulated chip to read: the port latches A to E, then the mode word low byte
 * first, then the output enables of ports A to E (a bit set: an output). Plain C, read by the
 * firmware, its build and the simulator. The 8 KB parts that share the chip's IDs end their
 * on-chip RAM at 0x1FFF, so the block is the last bytes below that; the build keeps sdcc's own
 * data below the block. */
#ifndef FX2_CONTROL_STATE_LAYOUT_H
#define FX2_CONTROL_STATE_LAYOUT_H

#define STATE_ADDRESS 0x1FF0
#define STATE_PORT_COUNT 5
#define STATE_LATCHES_OFFSET 0
#define STATE_MODE_WORD_OFFSET 5
#define STATE_DIRECTIONS_OFFSET 7
#define STATE_SIZE 12
#define STATE_RAM_END 0x2000

/* The string descriptors of the settings block (settings_block.h), the serial number's first,
 * each in STATE_STRING_ROOM bytes below the state block: the chip sends them from there itself
 * (its setup data pointer wants an even address), in as many packets as they take. The build
 * keeps sdcc's data below them. */
#define STATE_STRINGS_ADDRESS 0x1DF0
#define STATE_STRING_ROOM 0x100

#endif
