#include "driver/transfer_error.h"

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
