/* The rules for what a person types (a port value, a mode word, a board selector), and what the
 * library says about itself. */
#include <string.h>

#include "core/board_selector.h"
#include "core/reasons.h"
#include "fx2control.h"
#include "port_value/port_value.h"
#include "protocol/board_protocol.h"
#include "protocol/mode_word.h"

/* The public header must stand alone, so it states these itself; they are the board's. */
_Static_assert(FX2_MODE_WORD_DEFAULT == (MODE_INTERFACE_PORTS << MODE_INTERFACE_SHIFT |
                                         MODE_CLOCK_48MHZ << MODE_CLOCK_SHIFT |
                                         MODE_PORT_OUTPUT << MODE_PORT_SHIFT(BOARD_PORT_B) |
                                         MODE_PORT_OUTPUT << MODE_PORT_SHIFT(BOARD_PORT_C) |
                                         MODE_PORT_OUTPUT << MODE_PORT_SHIFT(BOARD_PORT_D) |
                                         MODE_PORT_OUTPUT << MODE_PORT_SHIFT(BOARD_PORT_E)),
               "the window's mode word: ports, 48 MHz, B to E outputs, A an input");
_Static_assert(FX2_MODE_WORD_RESERVED == MODE_ALWAYS_CLEAR, "the bit no mode word sets");
_Static_assert(FX2_PORT_A == BOARD_PORT_A && FX2_PORT_B == BOARD_PORT_B &&
                   FX2_PORT_C == BOARD_PORT_C && FX2_PORT_D == BOARD_PORT_D &&
                   FX2_PORT_E == BOARD_PORT_E && FX2_PORT_COUNT == BOARD_PORT_COUNT,
               "the ports as the board numbers them");

int fx2_parse_value(const char* text, unsigned int* value) {
    uint8_t parsed = 0;
    if (text == NULL || value == NULL || !port_value_parse_byte(text, strlen(text), &parsed)) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                         "expected a byte, 0 to 255, such as 10, FF, 0x1F or $1F");
    }
    *value = parsed;
    return FX2_OK;
}

int fx2_parse_mode_word(const char* text, unsigned int* word) {
    uint16_t parsed = 0;
    if (text == NULL || word == NULL || !port_value_parse_word(text, strlen(text), &parsed) ||
        (parsed & MODE_ALWAYS_CLEAR) != 0) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                         "expected a mode word, 0 to 0xFFFF with bit 13 clear, written as a port "
                         "value is (0954 is decimal)");
    }
    *word = parsed;
    return FX2_OK;
}

int fx2_check_selector(const char* text) {
    struct core_selector selector;
    if (text == NULL || !core_parse_selector(text, strlen(text), &selector)) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT, "expected " CORE_SELECTOR_FORM);
    }
    return FX2_OK;
}

const char* fx2_last_reason(void) { return core_last_reason(); }

void fx2_set_log_handler(fx2_log_handler handler, void* user_data) {
    core_set_log_handler(handler, user_data);
}

const char* fx2_version(void) { return FX2_CONTROL_VERSION; }

const char* fx2_strerror(int code) {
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
        case FX2_ERROR_BUSY:
            return "the board is busy with another program or driver";
        case FX2_ERROR_NOT_OFFERED:
            return "the board's firmware does not offer it";
        default:
            return "unknown error";
    }
}
