#define _GNU_SOURCE
#include "lib/installed_firmware.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

/* Any object of the library's own: where it lies is where the library was loaded from. */
static const char kInTheLibrary = 0;

bool lib_installed_firmware(char* path, size_t size) {
    Dl_info where;
    if (dladdr(&kInTheLibrary, &where) == 0 || where.dli_fname == NULL) {
        return false;
    }
    const char* slash = strrchr(where.dli_fname, '/');
    const int folder = slash != NULL ? (int)(slash - where.dli_fname) : 1;
    const int made = snprintf(path, size, "%.*s/%s", folder, slash != NULL ? where.dli_fname : ".",
                              FX2_FIRMWARE_FROM_LIBRARY);
    return made > 0 && (size_t)made < size;
}
