#include "core/board_by_serial.h"

#include <stdio.h>
#include <string.h>

#include "core/board.h"
#include "core/libusb_errors.h"
#include "core/reasons.h"
#include "core/string_descriptor.h"

/* A board's serial number into text ("" for none); false, with why in the note, when it could
 * not be asked. */
static bool SerialOf(const struct core_found_board* board, char* text, char* why, size_t size) {
    text[0] = '\0';
    if (board->serial_number_string == 0) {
        return true;
    }
    libusb_device_handle* handle = NULL;
    int error = libusb_open(board->device, &handle);
    if (error == LIBUSB_SUCCESS) {
        error =
            core_read_string(handle, board->serial_number_string, core_transfer_timeout_ms(), text);
        libusb_close(handle);
    }
    if (error != LIBUSB_SUCCESS) {
        text[0] = '\0';
        core_name_libusb_error(why, size, error);
        return false;
    }
    return true;
}

/* Adds ", 1 at 1-2 (serial RIG1)" to the sentence that says which boards are attached. */
static void AddBoard(char* text, size_t size, size_t index, const struct core_found_board* board,
                     const char* serial, const char* why) {
    char place[CORE_PLACE_TEXT_SIZE];
    char quoted[CORE_QUOTE_SIZE];
    const size_t used = strlen(text);
    const char* joint = index == 0 ? ": " : ", ";
    core_format_place(&board->place, place);
    if (why != NULL) {
        snprintf(text + used, size - used, "%s%zu at %s (not asked: %s)", joint, index, place, why);
    } else if (serial[0] == '\0') {
        snprintf(text + used, size - used, "%s%zu at %s (no serial number)", joint, index, place);
    } else {
        snprintf(text + used, size - used, "%s%zu at %s (serial %s)", joint, index, place,
                 core_clean_text(quoted, sizeof quoted, serial, strlen(serial)));
    }
}

int core_select_by_serial(const struct core_search* search, const char* serial, bool by_variable,
                          const struct core_found_board** found) {
    *found = NULL;
    size_t matches = 0;
    char attached[CORE_REASON_SIZE / 2];
    char matching[CORE_REASON_SIZE / 4] = "";
    snprintf(attached, sizeof attached, "%zu board%s attached", search->found_count,
             search->found_count == 1 ? "" : "s");
    for (size_t i = 0; i < search->found_count; ++i) {
        char text[CORE_STRING_TEXT_SIZE];
        char why[CORE_LIBUSB_ERROR_NAME_SIZE];
        const bool asked = SerialOf(&search->found[i], text, why, sizeof why);
        AddBoard(attached, sizeof attached, i, &search->found[i], text, asked ? NULL : why);
        if (asked && strcmp(text, serial) == 0) {
            char place[CORE_PLACE_TEXT_SIZE];
            const size_t used = strlen(matching);
            snprintf(matching + used, sizeof matching - used, "%s%s", matches == 0 ? "" : " and ",
                     core_format_place(&search->found[i].place, place));
            if (matches++ == 0) {
                *found = &search->found[i];
            }
        }
    }
    char quoted[CORE_QUOTE_SIZE];
    core_clean_text(quoted, sizeof quoted, serial, strlen(serial));
    const char* named = by_variable ? ", which " CORE_BOARD_VARIABLE " names" : "";
    if (matches == 1) {
        return FX2_OK;
    }
    *found = NULL;
    if (matches > 1) {
        return core_fail_logged(FX2_ERROR_NO_BOARD,
                                "%zu boards have the serial number '%s'%s, at %s: choose one by "
                                "its path, or give each a serial number of its own",
                                matches, quoted, named, matching);
    }
    return core_fail_logged(FX2_ERROR_NO_BOARD, "no board with the serial number '%s'%s (%s)",
                            quoted, named, attached);
}
