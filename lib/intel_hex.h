/* A firmware as an Intel HEX file gives it, for the boot image: the bytes it puts into the
 * chip's RAM, checked record by record, so that a file that is no firmware for the chip is told
 * by its line before anything is written to a board. */
#ifndef FX2_LIB_INTEL_HEX_H
#define FX2_LIB_INTEL_HEX_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* The chip's RAM, which the boot ROM loads: program and data memory from 0 (16 KB on the larger
 * parts), and 512 bytes of data memory at 0xE000. */
#define LIB_RAM_END 0x4000u
#define LIB_DATA_RAM_FIRST 0xE000u
#define LIB_DATA_RAM_END 0xE200u
#define LIB_MEMORY_SIZE 0x10000u

/* Whether the bytes from first up to end (past the last) lie in one part of that RAM. */
bool lib_in_ram(uint32_t first, uint32_t end);

struct lib_firmware {
    /* LIB_MEMORY_SIZE bytes each: the value of each address, and whether the file gives it. */
    unsigned char* bytes;
    unsigned char* given;
};

/* Reads the text (length bytes) of the file shown (its name as the reasons quote it) into
 * *firmware, which lib_free_firmware releases. Returns 0; FX2_ERROR_INVALID_ARGUMENT with the
 * reason naming the line ("FILE:3: bad checksum 0x12 ...") for a record that is malformed, data
 * outside the RAM or given twice, no end record or no data at all; or FX2_ERROR_NO_RESOURCES. */
int lib_parse_intel_hex(const char* text, size_t length, const char* shown,
                        struct lib_firmware* firmware);

void lib_free_firmware(struct lib_firmware* firmware);

#endif
