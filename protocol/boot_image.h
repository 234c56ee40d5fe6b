/* What the chip's boot ROM reads from the EEPROM at power-up, from the chip family's public
 * documentation: the first byte says what the part holds, the 8 bytes from 0 are its header,
 * and an image that loads the RAM follows in records. Plain C, for the firmware (which finds its
 * settings block behind the records), the host's image builder and the simulated boot ROM.
 *
 *   0       BOOT_IMAGE_IDS (0xC0): the core enumerates with the VID, PID and DID of bytes 1 to
 *           6 (each low byte first) in place of its own, and nothing is loaded;
 *           BOOT_IMAGE_LOAD (0xC2): the records are loaded into RAM and the CPU run, the core
 *           leaving endpoint 0 to the firmware (RENUM set); bytes 1 to 6 are not used;
 *           anything else: the part is not read further, and the core enumerates as a blank
 *           chip with its own IDs.
 *   1 - 6   VID, PID, DID
 *   7       the config byte: BOOT_CONFIG_ bits
 *   8 -     C2 only: the records, each a 4-byte header and its data: the length high byte first
 *           (10 bits, 1 to 1,023; BOOT_RECORD_LAST set in the last record's), then the RAM
 *           address high byte first. The last record writes 0 to CPUCS (0xE600): the CPU runs.
 */
#ifndef FX2_CONTROL_BOOT_IMAGE_H
#define FX2_CONTROL_BOOT_IMAGE_H

#define BOOT_IMAGE_IDS 0xC0
#define BOOT_IMAGE_LOAD 0xC2

#define BOOT_IMAGE_VID 1
#define BOOT_IMAGE_PID 3
#define BOOT_IMAGE_DID 5
#define BOOT_IMAGE_CONFIG 7
#define BOOT_IMAGE_HEADER_LENGTH 8

/* The config byte: I2C at 400 kHz from the load on (I2CTL's 400KHZ), and the board left off the
 * bus (USBCS's DISCON) until the firmware connects it; the other bits 0. */
#define BOOT_CONFIG_400KHZ 0x01
#define BOOT_CONFIG_DISCON 0x40

#define BOOT_RECORD_HEADER_LENGTH 4
#define BOOT_RECORD_LAST 0x80        /* in the length's high byte */
#define BOOT_RECORD_LENGTH_HIGH 0x03 /* the length's bits in that byte */
#define BOOT_RECORD_MOST 1023
#define BOOT_CPUCS_ADDRESS 0xE600

#endif
