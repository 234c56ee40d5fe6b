/* fx2_open and fx2_close: a board through the core, kept behind a handle. */
#include <string.h>

#include "core/reasons.h"
#include "fx2control.h"
#include "lib/open_boards.h"

int fx2_open_described(const char* selector, const char* description, fx2_board** board) {
    if (board == NULL) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT, "fx2_open got NULL for the board");
    }
    *board = NULL;
    struct core_selector chosen;
    if (selector != NULL && !core_parse_selector(selector, strlen(selector), &chosen)) {
        char quoted[CORE_QUOTE_SIZE];
        char said[CORE_QUOTE_SIZE];
        core_clean_text(quoted, sizeof quoted, selector, strlen(selector));
        if (description != NULL) {
            return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                             "bad board selector '%s' (%s): expected " CORE_SELECTOR_FORM, quoted,
                             core_clean_text(said, sizeof said, description, strlen(description)));
        }
        return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                         "bad board selector '%s': expected " CORE_SELECTOR_FORM, quoted);
    }
    /* No selector: the core reads FX2_CONTROL_BOARD, as the window's open does. */
    struct core_board* opened = NULL;
    const int code = core_open_board(selector != NULL ? &chosen : NULL, &opened);
    if (code != FX2_OK) {
        return code;
    }
    *board = lib_keep_board(opened);
    return *board != NULL ? FX2_OK : FX2_ERROR_NO_RESOURCES;
}

int fx2_open(const char* selector, fx2_board** board) {
    return fx2_open_described(selector, NULL, board);
}

void fx2_close(fx2_board* board) { lib_close_board(board); }
