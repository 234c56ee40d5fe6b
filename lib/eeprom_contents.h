/* What a part's contents make the chip do at power-up, read as its boot ROM reads them: the first
 * byte, the header, the records one after the other, then the settings block our firmware looks
 * for behind them. The same walk serves contents in memory (a file) and a part on a board, which
 * is read only where the boot ROM would read it. */
#ifndef FX2_LIB_EEPROM_CONTENTS_H
#define FX2_LIB_EEPROM_CONTENTS_H

#include <stddef.h>

#include "fx2control.h"

/* Reads count bytes of the contents from offset (within their span) into bytes: 0 or a failure
 * code. */
typedef int (*lib_contents_reader)(void* source, size_t offset, unsigned char* bytes, size_t count);

/* Describes the span bytes that read gives into *description. Returns 0, FX2_BOOT_BROKEN
 * leaving its reason in the thread's reason, or a failure of read. */
int lib_describe_contents(lib_contents_reader read, void* source, size_t span,
                          struct fx2_eeprom_contents* description);

/* Whether contents (length bytes) may be written to a part of part_size bytes from byte 0: a
 * boot image that fits, or the whole part (a backup). 0, or FX2_ERROR_INVALID_ARGUMENT with the
 * reason. */
int lib_check_image(const unsigned char* contents, size_t length, size_t part_size);

#endif
