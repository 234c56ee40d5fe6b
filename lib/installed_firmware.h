/* fx2-control's own firmware as it is installed, found by the path from the library's own folder:
 * installed, lib/ and share/fx2-control/ sit under the same prefix. So no program that uses the
 * library, installed or not, reads the build tree's firmware unasked. */
#ifndef FX2_LIB_INSTALLED_FIRMWARE_H
#define FX2_LIB_INSTALLED_FIRMWARE_H

#include <stdbool.h>
#include <stddef.h>

/* Where the installed firmware is, into path (size bytes); false when the library cannot tell
 * where it itself lies. The file need not be there. */
bool lib_installed_firmware(char* path, size_t size);

#endif
