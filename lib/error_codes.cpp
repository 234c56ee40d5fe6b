#include "error_codes.h"

#include "fx2control.h"
#include "platform/last_error.h"

namespace fx2lib {

int ErrorOfLastError(DWORD lastError) {
    switch (lastError) {
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER:
        case ERROR_INVALID_HANDLE:
            return FX2_ERROR_INVALID_ARGUMENT;
        case ERROR_FILE_NOT_FOUND:
            return FX2_ERROR_NO_BOARD;
        case ERROR_ACCESS_DENIED:
            return FX2_ERROR_ACCESS;
        case ERROR_GEN_FAILURE:
            return FX2_ERROR_REFUSED;
        case ERROR_SEM_TIMEOUT:
            return FX2_ERROR_TIMEOUT;
        case ERROR_DEVICE_NOT_CONNECTED:
            return FX2_ERROR_GONE;
        case ERROR_TOO_MANY_OPEN_FILES:
        case ERROR_NOT_ENOUGH_MEMORY:
            return FX2_ERROR_NO_RESOURCES;
        default:
            return FX2_ERROR_IO;
    }
}

}  // namespace fx2lib

extern "C" const char* fx2_strerror(int code) {
    switch (code) {
        case FX2_OK:
            return "success";
        case FX2_ERROR_INVALID_ARGUMENT:
            return "invalid argument";
        case FX2_ERROR_NO_BOARD:
            return "no such board";
        case FX2_ERROR_ACCESS:
            return "access to the board denied";
        case FX2_ERROR_REFUSED:
            return "the board refused the request";
        case FX2_ERROR_TIMEOUT:
            return "the board did not answer in time";
        case FX2_ERROR_GONE:
            return "the board is gone";
        case FX2_ERROR_IO:
            return "input/output error";
        case FX2_ERROR_NO_RESOURCES:
            return "out of resources";
        default:
            return "unknown error";
    }
}
