/* Every attached board as the core sees it: for a person choosing among several, and for scripts
 * that check what is plugged in. */
#ifndef FX2_CORE_BOARD_LIST_H
#define FX2_CORE_BOARD_LIST_H

#include <stdbool.h>
#include <stddef.h>

#include "core/board_selector.h"
#include "core/string_descriptor.h"
#include "usb_id/usb_id.h"

#ifdef __cplusplus
extern "C" {
#endif

struct core_listed_board {
    unsigned index;                   /* what an index selector counts */
    char place[CORE_PLACE_TEXT_SIZE]; /* what a path selector names */
    struct usb_id id;
    /* The product string the board names itself with: "" when it has none (a blank chip); not
     * read when the board may not be opened or did not answer. */
    bool product_read;
    char product[CORE_STRING_TEXT_SIZE];
    /* Its serial number string, the same way; "" for none. */
    bool serial_read;
    char serial[CORE_STRING_TEXT_SIZE];
    /* Its name, its configuration's string, the same way: our firmware's from its settings. */
    bool name_read;
    char name[CORE_STRING_TEXT_SIZE];
};

/* The boards with the USB IDs looked for, in index order. Each is opened only to read its
 * product string, serial number and name, which takes standard GET_DESCRIPTOR requests (two for
 * each string it has) and none of the board's own; a board that may not be opened or whose string
 * cannot be read is said in a line of the log. On success *boards holds *count entries (possibly
 * 0), to be released with free(). Fails as core_look_for_boards does. */
int core_list_boards(struct core_listed_board** boards, size_t* count);

struct core_board;

/* An open board as the list shows it: its index when it was opened, where it is, its IDs, and its
 * strings read now on its own handle (as a list reads them, said in the log when they cannot
 * be). The caller keeps other transfers on the board from overlapping. */
void core_describe_board(struct core_board* board, struct core_listed_board* described);

#ifdef __cplusplus
}
#endif

#endif
