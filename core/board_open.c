/* Opening a board: the selector, the search, libusb's open, and the sentence for each way it can
 * fail. */
#include <libusb.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/board.h"
#include "core/board_by_serial.h"
#include "core/board_search.h"
#include "core/board_state.h"
#include "core/descriptor_shortage.h"
#include "core/libusb_errors.h"
#include "core/reasons.h"
#include "core/usb_context.h"

/* One board's part of the sentence that says where the boards are: "10 at 1-12.3.4". */
#define WHERE_ENTRY_SIZE (CORE_PLACE_TEXT_SIZE + 16)

/* Atomic, so one thread may replace it while another opens a board. core_open_board copies it into
   the board it opens, and core_transfer goes by that copy. */
static atomic_uint transfer_timeout_ms = CORE_TRANSFER_TIMEOUT_MS;

/* Swaps in one step and returns the timeout it replaced, so a caller can put the old one back. */
unsigned core_replace_transfer_timeout_ms(unsigned milliseconds) {
    return atomic_exchange(&transfer_timeout_ms, milliseconds);
}

unsigned core_transfer_timeout_ms(void) { return atomic_load(&transfer_timeout_ms); }

/* The board FX2_CONTROL_BOARD names, in *chosen; false with nothing in it when the variable is
 * not set. A malformed one is a failure, said. */
static int ChosenByTheVariable(struct core_selector* chosen, bool* set) {
    const char* value = getenv(CORE_BOARD_VARIABLE);
    *set = value != NULL;
    /* An unset variable is no failure: *set is false and *chosen stays unfilled, so the caller
       must look at *set before using it. An empty value counts as set and, fitting none of the
       three forms, is malformed. */
    if (value == NULL || core_parse_selector(value, strlen(value), chosen)) {
        return FX2_OK;
    }
    char quoted[CORE_QUOTE_SIZE];
    return core_fail_logged(FX2_ERROR_INVALID_ARGUMENT,
                            CORE_BOARD_VARIABLE
                            "=\"%s\" is malformed: expected " CORE_SELECTOR_FORM,
                            core_clean_text(quoted, sizeof quoted, value, strlen(value)));
}

/* "at index 7", "at 1-3" or "with the serial number 'RIG1'". */
static void NameSelector(char* text, size_t size, const struct core_selector* selector) {
    char place[CORE_PLACE_TEXT_SIZE];
    char quoted[CORE_QUOTE_SIZE];
    switch (selector->kind) {
        case CORE_BY_INDEX:
            snprintf(text, size, "at index %u", selector->index);
            break;
        case CORE_BY_PATH:
            snprintf(text, size, "at %s", core_format_place(&selector->path, place));
            break;
        case CORE_BY_SERIAL:
            snprintf(
                text, size, "with the serial number '%s'",
                core_clean_text(quoted, sizeof quoted, selector->serial, strlen(selector->serial)));
            break;
    }
}

/* "2 boards attached: 0 at 1-1, 1 at 1-2", or that none is, with the IDs looked for. */
static void NameAttached(char* text, size_t size, const struct core_search* search) {
    if (search->found_count == 0) {
        char ids[CORE_QUOTE_SIZE];
        snprintf(text, size, "no board attached with the USB IDs %s; %s sets others",
                 core_name_ids(ids, sizeof ids, search), USB_IDS_VARIABLE);
        return;
    }
    int used = snprintf(text, size, "%zu board%s attached", search->found_count,
                        search->found_count == 1 ? "" : "s");
    /* snprintf returns the length it wanted to write, not what fitted, so used can pass size. The
       loop then stops before size - used could wrap around, and the sentence is cut short but
       still terminated. */
    for (size_t i = 0; i < search->found_count && used > 0 && (size_t)used < size; ++i) {
        char place[CORE_PLACE_TEXT_SIZE];
        used += snprintf(text + used, size - (size_t)used, "%s%zu at %s", i == 0 ? ": " : ", ", i,
                         core_format_place(&search->found[i].place, place));
    }
}

static int NoSuchBoard(const struct core_search* search, const struct core_selector* selector,
                       bool by_variable) {
    char short_of[CORE_LIBUSB_ERROR_NAME_SIZE];
    /* Asked first, because a search that ran short of descriptors does not prove the board absent:
       the failure is then FX2_ERROR_NO_RESOURCES, not FX2_ERROR_NO_BOARD. */
    const int shortage = core_shortage();
    if (shortage != 0) {
        return core_fail_logged(FX2_ERROR_NO_RESOURCES, "cannot look for boards: %s",
                                core_name_shortage(short_of, sizeof short_of, shortage));
    }
    /* Neither the caller nor the variable chose, so index 0 was tried, and that fails only when
       nothing was found. The sentence therefore leaves out an index nobody asked for. */
    if (selector == NULL) {
        char ids[CORE_QUOTE_SIZE];
        return core_fail_logged(FX2_ERROR_NO_BOARD,
                                "no board attached: looked for the USB IDs %s (%s sets others)",
                                core_name_ids(ids, sizeof ids, search), USB_IDS_VARIABLE);
    }
    char attached[CORE_REASON_SIZE / 2];
    NameAttached(attached, sizeof attached, search);
    /* The 32 bytes beyond the quoted text hold the words NameSelector puts around a serial number,
       25 characters with both quotes. */
    char named[CORE_QUOTE_SIZE + 32];
    NameSelector(named, sizeof named, selector);
    return core_fail_logged(FX2_ERROR_NO_BOARD, "no board %s%s (%s)", named,
                            by_variable ? ", which " CORE_BOARD_VARIABLE " names" : "", attached);
}

static int Refused(const char* where, int libusb_error) {
    char refused[CORE_REASON_SIZE / 2];
    core_name_refused_open(refused, sizeof refused, where, libusb_error);
    /* A refused permission and a busy board explain themselves; any other error may come from a
       shortage, which then decides the code and is added to the sentence. */
    const int shortage = libusb_error == LIBUSB_ERROR_ACCESS || libusb_error == LIBUSB_ERROR_BUSY
                             ? 0
                             : core_shortage();
    if (shortage != 0) {
        char short_of[CORE_LIBUSB_ERROR_NAME_SIZE];
        return core_fail_logged(FX2_ERROR_NO_RESOURCES, "%s; %s", refused,
                                core_name_shortage(short_of, sizeof short_of, shortage));
    }
    return core_fail_logged(core_code_of_libusb_error(libusb_error, CORE_STEP_OPEN), "%s", refused);
}

/* The caller's selector comes first, then the variable's, then index 0; the variable is not even
   read when the caller chose. *board stays NULL on every failure, and on success the caller owns
   the board until core_close_board. */
int core_open_board(const struct core_selector* selector, struct core_board** board) {
    *board = NULL;
    struct core_selector chosen;
    bool by_variable = false;
    if (selector == NULL) {
        const int variable = ChosenByTheVariable(&chosen, &by_variable);
        if (variable != FX2_OK) {
            return variable;
        }
        /* From here selector may point at chosen, which is why chosen lives at the function's
           outer level. */
        selector = by_variable ? &chosen : NULL;
    }
    /* Must come before the search, since the search's own failures already ask core_shortage for
       the reason. */
    core_shortage_watch();
    struct core_search search;
    const int looked = core_look_for_boards(&search);
    if (looked != FX2_OK) {
        return looked;
    }
    const struct core_selector first = {.kind = CORE_BY_INDEX, .index = 0};
    const struct core_found_board* found = NULL;
    /* Serial numbers have their own search, which returns its own failure. With no board found, a
       serial selector takes the other branch instead, where core_select_board gives NULL and
       NoSuchBoard says what was looked for. */
    if (selector != NULL && selector->kind == CORE_BY_SERIAL && search.found_count > 0) {
        const int chosen_by_serial =
            core_select_by_serial(&search, selector->serial, by_variable, &found);
        if (chosen_by_serial != FX2_OK) {
            core_end_search(&search);
            return chosen_by_serial;
        }
    } else {
        found = core_select_board(&search, selector != NULL ? selector : &first);
    }
    if (found == NULL) {
        const int failed = NoSuchBoard(&search, selector, by_variable);
        core_end_search(&search);
        return failed;
    }
    struct core_board* opened = calloc(1, sizeof *opened);
    if (opened == NULL) {
        core_end_search(&search);
        return core_fail(FX2_ERROR_NO_RESOURCES, "out of memory opening a board");
    }
    /* Written before the open because Refused names the place. The search's entries are freed by
       core_end_search, so whatever the board keeps is copied out of found first. */
    core_format_place(&found->place, opened->where);
    /* Opened through the device list, not by IDs, to learn why an open is refused. */
    const int error = libusb_open(found->device, &opened->handle);
    if (error != LIBUSB_SUCCESS) {
        const int failed = Refused(opened->where, error);
        free(opened);
        core_end_search(&search);
        return failed;
    }
    opened->timeout_ms = atomic_load(&transfer_timeout_ms);
    /* The position in the sorted array is the index, however the board was chosen: the third entry
       gives 2. */
    opened->index = (unsigned)(found - search.found);
    opened->id = found->id;
    opened->product_string = found->product_string;
    opened->serial_number_string = found->serial_number_string;
    opened->name_string = found->name_string;
    /* The board holds the context from now on, the search no longer. */
    int unused = 0;
    /* Taken before core_end_search releases the search's own hold, so the context is held without
       a gap while the handle is open. The handle keeps its own reference to the device, so freeing
       the list does not take it away. */
    core_context_acquire(&unused);
    core_end_search(&search);
    *board = opened;
    return FX2_OK;
}

/* The handle is closed before the context is released, because libusb_close still needs the
   context. NULL is accepted and does nothing. */
void core_close_board(struct core_board* board) {
    if (board == NULL) {
        return;
    }
    libusb_close(board->handle);
    free(board);
    core_context_release();
}
