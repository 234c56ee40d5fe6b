/* The settings block: what fx2-control's firmware reads from the board's EEPROM at start, the
 * board's serial number, its name and the levels its lines take at power-up. The host writes it
 * with the boot image; the firmware, the board model and the host's image builder read this one
 * statement of it. Plain C, as board_protocol.h.
 *
 * Its place (boot_image.h): in a C2 image, right behind the last record (the one that writes
 * CPUCS), which the firmware finds by walking the records' headers; in a C0 image, right behind
 * the 8-byte header. A part that holds neither, or a block that fails any check below, gives no
 * settings: the board starts as it does without a part (no serial, its own name only, every pin
 * an input). The checks are what keep a blank part (FF), a foreign image or a block half written
 * from being taken for settings: the magic, the version, a length that the two strings fill
 * exactly, each string a string descriptor, and the CRC over all of it.
 *
 *   0 - 3   SETTINGS_MAGIC_0 to _3: "FX2S"
 *   4       SETTINGS_VERSION
 *   5 - 6   the block's whole length, low byte first, the CRC included
 *   7 - 11  the power-on latches of ports A to E
 *   12 - 16 the power-on output enables of ports A to E (a bit set: the pin is an output, driving
 *           its latch bit; a bit clear: an input, as every pin is at reset)
 *   17 -    the serial number, then the name: each a USB string descriptor (its length, 3, the
 *           text in UTF-16LE; 4 to 254 bytes, an even length), or the one byte 0 for none
 *   last 2  the CRC-16 of every byte before it, low byte first: polynomial 0x1021, initial value
 *           0xFFFF, bits not reflected, no final XOR (CRC-16/CCITT-FALSE; "123456789" gives
 *           0x29B1)
 *
 * The serial becomes the board's serial-number string (string 3, named by the device
 * descriptor's iSerialNumber); the name its configuration's string (string 4, named by
 * iConfiguration), which the kernel shows as the device's `configuration` beside `product`:
 * the product string stays "fx2-control board", which tells our firmware from others. The
 * latches go out first, then the output enables, so that no output drives anything but its
 * stored level (docs/firmware.md says how soon after power-up). */
#ifndef FX2_CONTROL_SETTINGS_BLOCK_H
#define FX2_CONTROL_SETTINGS_BLOCK_H

#define SETTINGS_MAGIC_0 0x46 /* F */
#define SETTINGS_MAGIC_1 0x58 /* X */
#define SETTINGS_MAGIC_2 0x32 /* 2 */
#define SETTINGS_MAGIC_3 0x53 /* S */
#define SETTINGS_VERSION 1

#define SETTINGS_MAGIC 0
#define SETTINGS_VERSION_OFFSET 4
#define SETTINGS_LENGTH 5
#define SETTINGS_LATCHES 7
#define SETTINGS_DIRECTIONS 12
#define SETTINGS_STRINGS 17
#define SETTINGS_PORT_COUNT 5
#define SETTINGS_CRC_LENGTH 2

/* A string descriptor's most bytes: 126 characters. */
#define SETTINGS_STRING_MOST 254
#define SETTINGS_NO_STRING 0
#define SETTINGS_STRING_DESCRIPTOR 3

/* The block with no strings, and with both at their longest. */
#define SETTINGS_SHORTEST (SETTINGS_STRINGS + 2 + SETTINGS_CRC_LENGTH)
#define SETTINGS_LONGEST (SETTINGS_STRINGS + 2 * SETTINGS_STRING_MOST + SETTINGS_CRC_LENGTH)

#define SETTINGS_CRC_POLYNOMIAL 0x1021
#define SETTINGS_CRC_INITIAL 0xFFFF

/* The strings' numbers, as the descriptors name them. */
#define SETTINGS_SERIAL_STRING_INDEX 3
#define SETTINGS_NAME_STRING_INDEX 4

#endif
