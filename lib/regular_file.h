/* A file a person names, read whole: it comes from outside and may be anything but what it
 * should be (a FIFO that never ends, a device, a folder), so only a regular file is read. */
#ifndef FX2_LIB_REGULAR_FILE_H
#define FX2_LIB_REGULAR_FILE_H

#include <stdbool.h>
#include <stddef.h>

/* Reads the file at path, at most largest bytes (too_large says what a larger file is not), into
 * *text (to be freed, with a NUL after the bytes) and *length. what and shown name it in the
 * reasons: "cannot read the line names SHOWN: ...". A FIFO or a device is refused before anything
 * is read from it: opened without waiting for a writer, it is looked at, never read. Returns 0,
 * with *text NULL for a missing file where may_be_missing; FX2_ERROR_INVALID_ARGUMENT, the system's
 * errno kept in *system_error where the system refused (0 for the other reasons); or
 * FX2_ERROR_NO_RESOURCES. */
int lib_read_regular_file(const char* path, const char* what, const char* shown,
                          bool may_be_missing, size_t largest, const char* too_large, char** text,
                          size_t* length, int* system_error);

/* Room for a path as the reasons quote it. */
#define LIB_PATH_QUOTE_SIZE 4200

#endif
