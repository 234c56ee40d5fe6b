/* The board's boot EEPROM as a host reaches it through fx2-control's firmware and through its
 * second-stage loader (fx2-control-loader.ihx): the requests that read and write the part, and
 * what the firmware tells of it. Plain C, as board_protocol.h beside it; the boot image the chip
 * reads from the part at power-up is in boot_image.h, the settings block our firmware reads from
 * it at start in settings_block.h.
 *
 * The convention is that of the second-stage loaders Debian's fxload drives with -s LOADER
 * -c CONFIG, because fxload is the program that has to work with ours unchanged. Run against a
 * loader, fxload 0.0.20081013 (-t fx2lp) first asks C0 A5 0000 0000 0001 and goes on only if the
 * one byte it gets is 1, a part with two-byte addresses ("don't see a large enough EEPROM" for
 * 0, 2, 3, 0x80 or 0xFF); it then writes the image through 0xA2, wValue the part's address,
 * wIndex 0, in data stages of up to 1,023 bytes (a record and its 4-byte header each a request
 * of its own), in this order: 00 at 0 (the part no longer boots), the records from 8 on, the
 * config byte at 7, C2 at 0. So 0xA2 takes the part as the firmware found it, whatever its
 * address width, and 0xA9, the request such loaders keep for parts with two-byte addresses, is
 * the same on such a part and stalls on one with one-byte addresses, so that a host that chose
 * it for a wide part never writes a small one with the wrong addresses.
 *
 * The part is found as the chip's boot ROM finds it: first at I2C address 0x50, where a part
 * answers that takes one address byte (the 128- and 256-byte parts answer at every address from
 * 0x50 to 0x57), then at 0x51, where the boot ROM expects a part that takes two (4 KB to 64 KB;
 * their address pins wired 001). I2CS's ID bits tell what the boot ROM found at power-up.
 *
 * Like version 2's requests (board_protocol.h), these go in the direction of their data and
 * stall on anything else; a stalled request changes nothing, but for a write refused in its
 * status stage: the pages written before the failure stay written. Every request to the part
 * stalls when no part answered. */
#ifndef FX2_CONTROL_EEPROM_PROTOCOL_H
#define FX2_CONTROL_EEPROM_PROTOCOL_H

/* Reads (bmRequestType 0xC0) or writes (0x40) the part from wValue on; wIndex 0. A read's
 * wLength is 1 to BOARD_EEPROM_READ_MOST and the reply that long. A write's wLength is 1 or more
 * (fxload sends up to 1,023 bytes: the firmware takes them a packet at a time), written in
 * pages of BOARD_EEPROM_INFO_PAGE bytes at most, each within one of the part's pages, each
 * waited for (the part answers again once its write cycle is over) before the next. A request
 * whose bytes would run past the part's addresses (wValue + wLength above 0x100 for a part with
 * one-byte addresses, above 0x10000 for two) stalls before its data stage; one the part does not
 * take (no answer, a page whose write cycle never ends, a bus error) stalls in its status
 * stage. Within its addresses a part smaller than they reach wraps, as parts do. */
#define BOARD_EEPROM_REQUEST 0xA2
/* The same, on a part with two-byte addresses only. */
#define BOARD_EEPROM_WIDE_REQUEST 0xA9
#define BOARD_EEPROM_READ_MOST 64

/* IN, wValue 0, wIndex 0, wLength 1 or more: one byte, 1 if the part takes two-byte addresses,
 * 0 if it takes one or no part answered: what fxload asks. */
#define BOARD_EEPROM_WIDTH_REQUEST 0xA5
#define BOARD_EEPROM_WIDTH_LENGTH 1

/* fx2-control's own, numbered after version 2's: IN, wValue 0, wIndex 0, wLength at least
 * BOARD_EEPROM_INFO_LENGTH: what the firmware knows of the part. */
#define BOARD_EEPROM_INFO_REQUEST 8
#define BOARD_EEPROM_INFO_LENGTH 8
/* 0x50 (one-byte addresses) or 0x51 (two), or 0: no part answered. */
#define BOARD_EEPROM_INFO_BUS_ADDRESS 0
/* 1 or 2, or 0: no part. */
#define BOARD_EEPROM_INFO_ADDRESS_BYTES 1
/* The part's size is 1 << this many bytes (7 to 16), 0 for no part. A part gives no size of its
 * own: the firmware compares the 8 bytes at 0 with those at each size the part could have (16,
 * 32, 64 and 128 for one-byte addresses; 4, 8, 16 and 32 KB for two), where a smaller part's
 * addresses wrap to 0. A boot image's 8 bytes seen again tell the size; bytes that repeat
 * without one (a blank part) are told apart by writing byte 0 for a moment (00, or FF where it
 * held 00: a value that boots nothing, in place of one that booted nothing) and looking where it
 * shows. No wrap: the largest size the addresses reach. A write-protected part takes no write
 * and is then taken for the largest. Found at the first info request after power-up, then kept. */
#define BOARD_EEPROM_INFO_SIZE 2
/* The most bytes the firmware writes in one page write: 8 for one-byte addresses, 32 for two,
 * the smallest page of the parts of each kind, so that no write wraps within a page. */
#define BOARD_EEPROM_INFO_PAGE 3
/* I2CS's ID bits as the boot ROM left them at power-up: BOARD_EEPROM_BOOT_ bits below. */
#define BOARD_EEPROM_INFO_BOOT_ID 4
#define BOARD_EEPROM_BOOT_NONE 0
#define BOARD_EEPROM_BOOT_ONE_BYTE 1
#define BOARD_EEPROM_BOOT_TWO_BYTES 2
/* BOARD_EEPROM_TOOK_ bits. */
#define BOARD_EEPROM_INFO_FLAGS 5
/* The firmware found a settings block (settings_block.h) at start and took it. */
#define BOARD_EEPROM_TOOK_SETTINGS 0x01
/* Bytes 6 and 7 are 0, kept for later. */

/* The part's I2C addresses, and the addresses each kind of part takes. */
#define BOARD_EEPROM_ONE_BYTE_BUS_ADDRESS 0x50
#define BOARD_EEPROM_TWO_BYTE_BUS_ADDRESS 0x51
#define BOARD_EEPROM_ONE_BYTE_SPAN 0x100
#define BOARD_EEPROM_TWO_BYTE_SPAN 0x10000
#define BOARD_EEPROM_ONE_BYTE_PAGE 8
#define BOARD_EEPROM_TWO_BYTE_PAGE 32

#endif
