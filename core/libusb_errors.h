/* libusb's errors in the library's terms: the one place a libusb error becomes an FX2_ERROR_
 * code, and the way a sentence names one. */
#ifndef FX2_CORE_LIBUSB_ERRORS_H
#define FX2_CORE_LIBUSB_ERRORS_H

#include "fx2control.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What was under way when libusb failed: a board that vanishes while it is opened was never
 * there for the caller; one that vanishes under a request is gone. */
enum core_step { CORE_STEP_OPEN, CORE_STEP_TRANSFER };

/* The FX2_ERROR_ code of a libusb error (LIBUSB_ERROR_...) met in step:
 *   LIBUSB_ERROR_ACCESS        FX2_ERROR_ACCESS
 *   LIBUSB_ERROR_BUSY          FX2_ERROR_BUSY
 *   LIBUSB_ERROR_PIPE          FX2_ERROR_REFUSED (a stall: the board's own answer)
 *   LIBUSB_ERROR_TIMEOUT       FX2_ERROR_TIMEOUT
 *   LIBUSB_ERROR_NO_DEVICE     FX2_ERROR_GONE, or FX2_ERROR_NO_BOARD while opening
 *   LIBUSB_ERROR_NOT_FOUND     FX2_ERROR_NO_BOARD
 *   LIBUSB_ERROR_NO_MEM        FX2_ERROR_NO_RESOURCES
 *   LIBUSB_ERROR_INVALID_PARAM FX2_ERROR_INVALID_ARGUMENT
 *   any other                  FX2_ERROR_IO */
int core_code_of_libusb_error(int libusb_error, enum core_step step);

/* "LIBUSB_ERROR_IO (Input/Output Error)", into text (size bytes). Returns text. */
char* core_name_libusb_error(char* text, size_t size, int libusb_error);

/* Room for a named libusb error. */
#define CORE_LIBUSB_ERROR_NAME_SIZE 160

#ifdef __cplusplus
}
#endif

#endif
