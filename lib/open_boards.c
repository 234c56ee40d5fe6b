#include "lib/open_boards.h"

#include <stdlib.h>

#include "core/reasons.h"
#include "protocol/eeprom_protocol.h"

static struct lib_handles boards = LIB_HANDLES_INITIALIZER;

fx2_board* lib_keep_board(struct core_board* opened) {
    struct lib_board* board = calloc(1, sizeof *board);
    const uintptr_t handle = board != NULL ? lib_keep(&boards, board) : 0;
    if (handle == 0) {
        free(board);
        core_close_board(opened);
        core_fail(FX2_ERROR_NO_RESOURCES, "out of memory for one more open board");
        return NULL;
    }
    board->core = opened;
    return (fx2_board*)handle;
}

void lib_close_board(fx2_board* handle) {
    struct lib_board* board = lib_let_go(&boards, (uintptr_t)handle);
    if (board != NULL) {
        core_close_board(board->core);
        free(board);
    }
}

/* "reading port A" for a request, or what the call does. */
struct doing {
    const struct core_setup* first;
    const char* text;
};

static __attribute__((noinline, cold)) int FailHold(int code, struct doing doing, const char* why) {
    char request[CORE_REQUEST_NAME_SIZE];
    const char* named =
        doing.first != NULL ? core_name_request(request, sizeof request, doing.first) : doing.text;
    return core_fail(code, "%s: %s", named, why);
}

static int Hold(fx2_board* handle, struct doing doing, struct lib_held_board* held) {
    enum lib_lookup why = LIB_NOT_OPEN;
    held->board = lib_lock(&boards, (uintptr_t)handle, &held->slot, &why);
    if (held->board == NULL) {
        return FailHold(FX2_ERROR_INVALID_ARGUMENT, doing,
                        why == LIB_CLOSED_MEANWHILE
                            ? "the board was closed meanwhile"
                            : "the board is not open (it was closed, or never opened)");
    }
    if (held->board->gone) {
        lib_unlock(held->slot);
        return FailHold(FX2_ERROR_GONE, doing,
                        "the board is gone (unplugged); close it and open it again");
    }
    return FX2_OK;
}

int lib_hold_board(fx2_board* handle, const struct core_setup* first, struct lib_held_board* held) {
    return Hold(handle, (struct doing){first, NULL}, held);
}

int lib_hold_board_doing(fx2_board* handle, const char* doing, struct lib_held_board* held) {
    return Hold(handle, (struct doing){NULL, doing}, held);
}

void lib_release_board(struct lib_held_board* held) { lib_unlock(held->slot); }

struct core_setup lib_mode_request(unsigned word) {
    return (struct core_setup){BOARD_REQUEST_TYPE, BOARD_MODE_REQUEST, (uint16_t)word, 0};
}

bool lib_board_awaited(fx2_board* handle) { return lib_someone_waits(&boards, (uintptr_t)handle); }

struct core_setup lib_write_request(unsigned port, unsigned value) {
    return (struct core_setup){BOARD_REQUEST_TYPE, BOARD_WRITE_PORT_REQUEST, (uint16_t)value,
                               (uint16_t)(port & BOARD_PORT_INDEX_MASK)};
}

struct core_setup lib_read_request(unsigned port) {
    return (struct core_setup){BOARD_REQUEST_TYPE, BOARD_READ_PORT_REQUEST, 0,
                               (uint16_t)(port & BOARD_PORT_INDEX_MASK)};
}

struct core_setup lib_features_request(void) {
    return (struct core_setup){BOARD_REQUEST_TYPE, BOARD_FEATURES_REQUEST, 0, 0};
}

struct core_setup lib_change_pins_request(unsigned port) {
    return (struct core_setup){BOARD_REQUEST_TYPE_OUT, BOARD_CHANGE_PINS_REQUEST, 0,
                               (uint16_t)port};
}

struct core_setup lib_set_directions_request(unsigned port) {
    return (struct core_setup){BOARD_REQUEST_TYPE_OUT, BOARD_SET_DIRECTIONS_REQUEST, 0,
                               (uint16_t)port};
}

struct core_setup lib_read_state_request(void) {
    return (struct core_setup){BOARD_REQUEST_TYPE, BOARD_READ_STATE_REQUEST, 0, 0};
}

struct core_setup lib_eeprom_info_request(void) {
    return (struct core_setup){BOARD_REQUEST_TYPE, BOARD_EEPROM_INFO_REQUEST, 0, 0};
}

struct core_setup lib_eeprom_read_request(unsigned address) {
    return (struct core_setup){BOARD_REQUEST_TYPE, BOARD_EEPROM_REQUEST, (uint16_t)address, 0};
}

struct core_setup lib_eeprom_write_request(unsigned address) {
    return (struct core_setup){BOARD_REQUEST_TYPE_OUT, BOARD_EEPROM_REQUEST, (uint16_t)address, 0};
}

static __attribute__((noinline, cold)) int ShortTransfer(const struct core_setup* setup,
                                                         unsigned got, unsigned length) {
    char request[CORE_REQUEST_NAME_SIZE];
    core_name_request(request, sizeof request, setup);
    if ((setup->request_type & 0x80) == 0) {
        return core_fail_logged(FX2_ERROR_IO, "%s: the board took %u of the %u bytes sent", request,
                                got, length);
    }
    return core_fail_logged(FX2_ERROR_IO,
                            "%s: the board answered with %u of the %u bytes of its reply", request,
                            got, length);
}

int lib_transfer(struct lib_held_board* held, const struct core_setup* setup, unsigned char* data,
                 uint16_t length) {
    uint16_t transferred = 0;
    const int code = core_transfer(held->board->core, setup->request_type, setup->request,
                                   setup->value, setup->index, data, length, &transferred);
    if (code != FX2_OK) {
        if (code == FX2_ERROR_GONE) {
            held->board->gone = true;
        }
        return code;
    }
    /* The window's board code takes what its buffer holds whatever the count; a caller of the
     * library gets no value made of a previous reply's bytes. */
    return transferred < length ? ShortTransfer(setup, transferred, length) : FX2_OK;
}

int lib_request(struct lib_held_board* held, const struct core_setup* setup,
                unsigned char reply[BOARD_REPLY_LENGTH]) {
    return lib_transfer(held, setup, reply, BOARD_REPLY_LENGTH);
}

int lib_read_ports(struct lib_held_board* held, const unsigned* ports, size_t count,
                   unsigned values[FX2_PORT_COUNT]) {
    for (size_t i = 0; i < count; ++i) {
        unsigned char reply[BOARD_REPLY_LENGTH] = {0};
        const struct core_setup read = lib_read_request(ports[i]);
        const int code = lib_request(held, &read, reply);
        if (code != FX2_OK) {
            return code;
        }
        values[ports[i]] = (unsigned)(reply[1] * 256 + reply[0]);
    }
    return FX2_OK;
}
