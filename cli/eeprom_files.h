/* The files of fx2ctl eeprom: an image or a backup read whole, and the part's contents written
 * into a backup. A file named is only read if it is a regular file (a FIFO would wait for ever),
 * and a backup appears whole or not at all: it is written beside its name and renamed. */
#ifndef FX2CTL_EEPROM_FILES_H
#define FX2CTL_EEPROM_FILES_H

#include <stdbool.h>
#include <stddef.h>

#include "cli/text_buffer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* No EEPROM the chip boots from is larger. */
#define EEPROM_LARGEST_PART 65536u

struct file_bytes {
    unsigned char* bytes;
    size_t length;
};

/* The file at path, up to EEPROM_LARGEST_PART bytes, into *file (freed by file_bytes_free).
 * False with the reason in error: "cannot read FILE: ...". */
bool read_eeprom_file(const char* path, struct file_bytes* file, struct text_buffer* error);
void file_bytes_free(struct file_bytes* file);

/* length bytes into a new file at path, made in its folder under another name first and renamed
 * to path once written and synced. False with the reason in error. */
bool write_eeprom_file(const char* path, const unsigned char* bytes, size_t length,
                       struct text_buffer* error);

#ifdef __cplusplus
}
#endif

#endif
