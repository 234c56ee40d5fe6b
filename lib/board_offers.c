/* The features request, asked at the first call that needs its answer and kept for the board's
 * open: a program that sends only the window's three never pays for it. */
#include "lib/board_offers.h"

#include "core/reasons.h"

_Static_assert(FX2_OFFERS_CHANGE_PINS == BOARD_OFFERS_CHANGE_PINS &&
                   FX2_OFFERS_DIRECTIONS == BOARD_OFFERS_DIRECTIONS &&
                   FX2_OFFERS_STATE == BOARD_OFFERS_STATE,
               "the features bits as the board sends them");

int lib_board_offers(struct lib_held_board* held, uint16_t* offers) {
    struct lib_board* board = held->board;
    if (board->offers_state == LIB_OFFERS_UNASKED) {
        unsigned char reply[BOARD_FEATURES_LENGTH] = {0};
        const struct core_setup features = lib_features_request();
        const int code = lib_transfer(held, &features, reply, sizeof reply);
        if (code == FX2_ERROR_REFUSED) {
            /* The window's board knows the three requests alone and stalls every other. */
            board->offers = 0;
        } else if (code != FX2_OK) {
            return code;
        } else {
            board->offers = (uint16_t)(reply[2] | reply[3] << 8);
        }
        board->offers_state = LIB_OFFERS_KNOWN;
    }
    *offers = board->offers;
    return FX2_OK;
}

int lib_board_offers_all(struct lib_held_board* held, uint16_t bits) {
    uint16_t offers = 0;
    const int code = lib_board_offers(held, &offers);
    return code != FX2_OK ? code : (offers & bits) == bits;
}

int lib_need_offers(struct lib_held_board* held, uint16_t bits, const struct core_setup* request,
                    const char* missing) {
    const int offered = lib_board_offers_all(held, bits);
    if (offered != 0) {
        return offered == 1 ? FX2_OK : offered;
    }
    char named[CORE_REQUEST_NAME_SIZE];
    return core_fail_logged(
        FX2_ERROR_NOT_OFFERED,
        "%s: the board's firmware does not offer %s; load fx2-control's firmware",
        core_name_request(named, sizeof named, request), missing);
}

int fx2_board_offers(fx2_board* board, unsigned int* offers) {
    if (offers == NULL) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT, "fx2_board_offers got NULL for the offers");
    }
    const struct core_setup features = lib_features_request();
    struct lib_held_board held;
    int code = lib_hold_board(board, &features, &held);
    if (code != FX2_OK) {
        return code;
    }
    uint16_t offered = 0;
    code = lib_board_offers(&held, &offered);
    lib_release_board(&held);
    if (code == FX2_OK) {
        *offers = offered;
    }
    return code;
}
