#include "core/board_list.h"

#include <libusb.h>
#include <stdio.h>
#include <stdlib.h>

#include "core/board.h"
#include "core/board_search.h"
#include "core/board_state.h"
#include "core/descriptor_shortage.h"
#include "core/libusb_errors.h"
#include "core/reasons.h"

/* One of the board's strings into text: "" when it has none (index 0); false when it could not be
 * read, which is said. */
static bool ReadOne(libusb_device_handle* handle, uint8_t index, const char* what,
                    const char* where, char* text) {
    text[0] = '\0';
    if (index == 0) {
        return true;
    }
    const int error = core_read_string(handle, index, core_transfer_timeout_ms(), text);
    if (error != LIBUSB_SUCCESS) {
        char named[CORE_LIBUSB_ERROR_NAME_SIZE];
        core_log("cannot read the %s of the board at %s: %s", what, where,
                 core_name_libusb_error(named, sizeof named, error));
        text[0] = '\0';
        return false;
    }
    return true;
}

/* The board's string numbers, as its descriptors give them. */
struct string_numbers {
    uint8_t product;
    uint8_t serial;
    uint8_t name;
};

/* The product string and, if that could be read, the serial number and the name. */
static void ReadStrings(libusb_device_handle* handle, struct string_numbers numbers,
                        struct core_listed_board* listed) {
    listed->product_read =
        ReadOne(handle, numbers.product, "product string", listed->place, listed->product);
    /* A board that did not answer for its product will not answer for the others either. */
    if (listed->product_read) {
        listed->serial_read =
            ReadOne(handle, numbers.serial, "serial number", listed->place, listed->serial);
        listed->name_read = ReadOne(handle, numbers.name, "name", listed->place, listed->name);
    }
}

void core_describe_board(struct core_board* board, struct core_listed_board* described) {
    *described = (struct core_listed_board){.index = board->index, .id = board->id};
    snprintf(described->place, sizeof described->place, "%s", board->where);
    ReadStrings(board->handle,
                (struct string_numbers){board->product_string, board->serial_number_string,
                                        board->name_string},
                described);
}

static void OpenAndReadStrings(const struct core_found_board* board,
                               struct core_listed_board* listed) {
    libusb_device_handle* handle = NULL;
    const int error = libusb_open(board->device, &handle);
    if (error != LIBUSB_SUCCESS) {
        char refused[CORE_REASON_SIZE / 2];
        core_log("%s", core_name_refused_open(refused, sizeof refused, listed->place, error));
        return;
    }
    ReadStrings(handle,
                (struct string_numbers){board->product_string, board->serial_number_string,
                                        board->name_string},
                listed);
    libusb_close(handle);
}

int core_list_boards(struct core_listed_board** boards, size_t* count) {
    *boards = NULL;
    *count = 0;
    core_shortage_watch();
    struct core_search search;
    const int looked = core_look_for_boards(&search);
    if (looked != FX2_OK) {
        return looked;
    }
    struct core_listed_board* listed = calloc(search.found_count + 1, sizeof *listed);
    if (listed == NULL) {
        core_end_search(&search);
        return core_fail(FX2_ERROR_NO_RESOURCES, "out of memory listing the boards");
    }
    for (size_t i = 0; i < search.found_count; ++i) {
        listed[i].index = (unsigned)i;
        listed[i].id = search.found[i].id;
        core_format_place(&search.found[i].place, listed[i].place);
        OpenAndReadStrings(&search.found[i], &listed[i]);
    }
    *count = search.found_count;
    *boards = listed;
    core_end_search(&search);
    return FX2_OK;
}
