/* The one road of every request: one control transfer, and on failure the sentence that names
 * the request as a person knows it. */
#include <libusb.h>
#include <stdio.h>

#include "core/board.h"
#include "core/board_state.h"
#include "core/libusb_errors.h"
#include "core/reasons.h"
#include "protocol/board_protocol.h"
#include "protocol/eeprom_protocol.h"

/* "port A", or the number of a port beyond E that the board's three bits of wIndex still name. */
static void NamePort(char* text, size_t size, uint16_t index, unsigned mask) {
    /* The mask decides how much of wIndex counts. With the three-bit mask, index 0x0102 is port 2
       and reads "port C"; with 0xFFFF it stays 258 and reads "port 258". */
    const unsigned port = index & mask;
    if (port < BOARD_PORT_COUNT) {
        snprintf(text, size, "port %c", 'A' + port);
    } else {
        snprintf(text, size, "port %u", port);
    }
}

/* Works from the setup values alone, without asking the board, so it can also name a request to a
   board that is gone. Text that does not fit is cut off. */
char* core_name_request(char* text, size_t size, const struct core_setup* setup) {
    char port[16];
    /* Written for every request, though only some of the sentences below use it. Requests numbered
       up to BOARD_READ_PORT_REQUEST have wIndex cut down to the port bits, while later ones show
       it whole. */
    NamePort(port, sizeof port, setup->index,
             setup->request <= BOARD_READ_PORT_REQUEST ? BOARD_PORT_INDEX_MASK : 0xFFFF);
    const uint8_t type = setup->request_type;
    /* Type and number must both match: the same number sent with another type is a different
       request and falls through to the raw form at the end. */
    if (type == BOARD_REQUEST_TYPE && setup->request == BOARD_MODE_REQUEST) {
        snprintf(text, size, "sending the mode word 0x%04X", setup->value);
    } else if (type == BOARD_REQUEST_TYPE && setup->request == BOARD_WRITE_PORT_REQUEST) {
        snprintf(text, size, "writing 0x%02X to %s", setup->value, port);
    } else if (type == BOARD_REQUEST_TYPE && setup->request == BOARD_READ_PORT_REQUEST) {
        snprintf(text, size, "reading %s", port);
    } else if (type == BOARD_REQUEST_TYPE && setup->request == BOARD_FEATURES_REQUEST) {
        snprintf(text, size, "asking the board what it offers");
    } else if (type == BOARD_REQUEST_TYPE_OUT && setup->request == BOARD_CHANGE_PINS_REQUEST) {
        snprintf(text, size, "changing pins of %s", port);
    } else if (type == BOARD_REQUEST_TYPE_OUT && setup->request == BOARD_SET_DIRECTIONS_REQUEST) {
        snprintf(text, size, "setting the directions of %s", port);
    } else if (type == BOARD_REQUEST_TYPE && setup->request == BOARD_READ_STATE_REQUEST) {
        snprintf(text, size, "reading the board's state");
    } else if (type == BOARD_REQUEST_TYPE && setup->request == BOARD_EEPROM_INFO_REQUEST) {
        /* Reading and writing the EEPROM share one request number, so here the type tells the
           direction. */
        snprintf(text, size, "asking the board about its EEPROM");
    } else if (setup->request == BOARD_EEPROM_REQUEST &&
               (type == BOARD_REQUEST_TYPE || type == BOARD_REQUEST_TYPE_OUT)) {
        snprintf(text, size, "%s the EEPROM from byte 0x%04X",
                 type == BOARD_REQUEST_TYPE ? "reading" : "writing", setup->value);
    } else {
        snprintf(text, size, "request 0x%02X (type 0x%02X, value 0x%04X, index 0x%04X)",
                 setup->request, type, setup->value, setup->index);
    }
    return text;
}

/* Apart from the transfer, which should cost no more than libusb's own call when it succeeds. */
static __attribute__((noinline, cold)) int Failed(const struct core_board* board,
                                                  const struct core_setup* setup,
                                                  int libusb_error) {
    const int code = core_code_of_libusb_error(libusb_error, CORE_STEP_TRANSFER);
    char request[CORE_REQUEST_NAME_SIZE];
    core_name_request(request, sizeof request, setup);
    /* A pipe error is a stall, the way a USB device declines a control request: the board is there
       and answered, so the sentence does not say where it is. The other cases do name the place,
       since the trouble may lie with the board or its connection. */
    switch (libusb_error) {
        case LIBUSB_ERROR_PIPE:
            return core_fail(code, "%s: the board refused it", request);
        case LIBUSB_ERROR_NO_DEVICE:
            return core_fail_logged(code, "%s: the board at %s is gone (unplugged?)", request,
                                    board->where);
        case LIBUSB_ERROR_TIMEOUT:
            /* This is the timeout the transfer really ran with, the board's own copy, not the
               current global one. */
            return core_fail_logged(code, "%s: the board at %s did not answer within %u ms",
                                    request, board->where, board->timeout_ms);
        default: {
            char named[CORE_LIBUSB_ERROR_NAME_SIZE];
            return core_fail_logged(code, "%s: the board at %s failed it: %s", request,
                                    board->where,
                                    core_name_libusb_error(named, sizeof named, libusb_error));
        }
    }
}

/* The direction bit in request_type decides whether data is sent or filled, and data must have
   room for length bytes. *transferred is written only on success, so a caller must look at the
   result first. A read may bring fewer bytes than asked for and still succeed, which only
   *transferred shows. */
int core_transfer(struct core_board* board, uint8_t request_type, uint8_t request, uint16_t value,
                  uint16_t index, unsigned char* data, uint16_t length, uint16_t* transferred) {
    const int moved = libusb_control_transfer(board->handle, request_type, request, value, index,
                                              data, length, board->timeout_ms);
    /* A negative result is a libusb error. Otherwise it counts the data bytes moved, without the
       setup packet, and is at most length, so it fits 16 bits. */
    if (moved < 0) {
        const struct core_setup setup = {request_type, request, value, index};
        return Failed(board, &setup, moved);
    }
    *transferred = (uint16_t)moved;
    return FX2_OK;
}
