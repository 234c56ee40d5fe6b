#include "driver/last_error_of.h"

#include "fx2control.h"
#include "platform/last_error.h"

DWORD LastErrorOf(int code) {
    switch (code) {
        case FX2_ERROR_NO_BOARD:
            return ERROR_FILE_NOT_FOUND;
        case FX2_ERROR_ACCESS:
            return ERROR_ACCESS_DENIED;
        case FX2_ERROR_BUSY:
            return ERROR_BUSY;
        case FX2_ERROR_REFUSED:
            return ERROR_GEN_FAILURE;
        case FX2_ERROR_TIMEOUT:
            return ERROR_SEM_TIMEOUT;
        case FX2_ERROR_GONE:
            return ERROR_DEVICE_NOT_CONNECTED;
        case FX2_ERROR_INVALID_ARGUMENT:
            return ERROR_INVALID_NAME;
        case FX2_ERROR_NO_RESOURCES:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_IO_DEVICE;
    }
}
