#include "driver/last_error_of.h"

#include <libusb.h>

#include "platform/last_error.h"

DWORD LastErrorOfTransfer(int libusbError) {
    switch (libusbError) {
        case LIBUSB_ERROR_PIPE:
            return ERROR_GEN_FAILURE;
        case LIBUSB_ERROR_TIMEOUT:
            return ERROR_SEM_TIMEOUT;
        case LIBUSB_ERROR_NO_DEVICE:
            return ERROR_DEVICE_NOT_CONNECTED;
        default:
            return ERROR_IO_DEVICE;
    }
}

DWORD LastErrorOfOpen(int libusbError, int descriptorShortage) {
    // libusb's own answer first: a refusal is a refusal however many descriptors are left.
    if (libusbError == LIBUSB_ERROR_ACCESS) {
        return ERROR_ACCESS_DENIED;
    }
    if (libusbError == LIBUSB_ERROR_BUSY) {
        return ERROR_BUSY;
    }
    if (descriptorShortage != 0) {
        return ERROR_TOO_MANY_OPEN_FILES;
    }
    switch (libusbError) {
        case LIBUSB_ERROR_NO_MEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case LIBUSB_ERROR_NO_DEVICE:
        case LIBUSB_ERROR_NOT_FOUND:
            return ERROR_FILE_NOT_FOUND;
        case LIBUSB_ERROR_INVALID_PARAM:
            return ERROR_INVALID_NAME;
        default:
            return ERROR_IO_DEVICE;
    }
}
