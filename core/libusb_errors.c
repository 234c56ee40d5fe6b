#include "core/libusb_errors.h"

#include <libusb.h>
#include <stdio.h>

int core_code_of_libusb_error(int libusb_error, enum core_step step) {
    switch (libusb_error) {
        case LIBUSB_ERROR_ACCESS:
            return FX2_ERROR_ACCESS;
        case LIBUSB_ERROR_BUSY:
            return FX2_ERROR_BUSY;
        case LIBUSB_ERROR_PIPE:
            return FX2_ERROR_REFUSED;
        case LIBUSB_ERROR_TIMEOUT:
            return FX2_ERROR_TIMEOUT;
        case LIBUSB_ERROR_NO_DEVICE:
            return step == CORE_STEP_OPEN ? FX2_ERROR_NO_BOARD : FX2_ERROR_GONE;
        case LIBUSB_ERROR_NOT_FOUND:
            return FX2_ERROR_NO_BOARD;
        case LIBUSB_ERROR_NO_MEM:
            return FX2_ERROR_NO_RESOURCES;
        case LIBUSB_ERROR_INVALID_PARAM:
            return FX2_ERROR_INVALID_ARGUMENT;
        default:
            return FX2_ERROR_IO;
    }
}

char* core_name_libusb_error(char* text, size_t size, int libusb_error) {
    snprintf(text, size, "%s (%s)", libusb_error_name(libusb_error), libusb_strerror(libusb_error));
    return text;
}
