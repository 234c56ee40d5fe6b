/* fx2_list_boards and fx2_describe_board: the core's boards as a list, in memory the caller frees
 * with one call. */
#include <stdlib.h>
#include <string.h>

#include "core/board_list.h"
#include "core/reasons.h"
#include "fx2control.h"
#include "lib/open_boards.h"
#include "lib/unique_memory.h"

/* Copies text into the strings after the entries and returns where it went. */
static const char* Keep(char** strings, const char* text) {
    char* const kept = *strings;
    const size_t length = strlen(text) + 1;
    memcpy(kept, text, length);
    *strings += length;
    return kept;
}

static size_t StringsSize(const struct core_listed_board* listed, size_t count) {
    size_t size = 0;
    for (size_t i = 0; i < count; ++i) {
        size += strlen(listed[i].place) + 1 + strlen(listed[i].product) + 1 +
                strlen(listed[i].serial) + 1;
    }
    return size;
}

/* The entries of listed, in memory of their own; NULL when there is none. */
static struct fx2_board_info* Entries(const struct core_listed_board* listed, size_t count) {
    /* Never empty, so that even a list of no boards has an address of its own. */
    const size_t entries_size = (count + 1) * sizeof(struct fx2_board_info);
    struct fx2_board_info* entries = lib_unique_alloc(entries_size + StringsSize(listed, count));
    if (entries == NULL) {
        return NULL;
    }
    char* strings = (char*)entries + entries_size;
    for (size_t i = 0; i < count; ++i) {
        const struct core_listed_board* board = &listed[i];
        entries[i] = (struct fx2_board_info){
            .index = board->index,
            .path = Keep(&strings, board->place),
            .vid = board->id.vendor,
            .pid = board->id.product,
            .product = board->product_read ? Keep(&strings, board->product) : NULL,
            .serial = board->serial_read && board->serial[0] != '\0' ? Keep(&strings, board->serial)
                                                                     : NULL,
        };
    }
    return entries;
}

int fx2_list_boards(struct fx2_board_info** boards, size_t* count) {
    if (boards == NULL || count == NULL) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                         "fx2_list_boards got NULL for the list or its count");
    }
    *boards = NULL;
    *count = 0;
    struct core_listed_board* listed = NULL;
    size_t listed_count = 0;
    const int code = core_list_boards(&listed, &listed_count);
    if (code != FX2_OK) {
        return code;
    }
    struct fx2_board_info* entries = Entries(listed, listed_count);
    free(listed);
    if (entries == NULL) {
        return core_fail(FX2_ERROR_NO_RESOURCES, "out of memory for the list of boards");
    }
    *boards = entries;
    *count = listed_count;
    return FX2_OK;
}

int fx2_describe_board(fx2_board* board, struct fx2_board_info** info) {
    if (info == NULL) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT, "fx2_describe_board got NULL for the info");
    }
    *info = NULL;
    struct lib_held_board held;
    const int code = lib_hold_board_doing(board, "describing the board", &held);
    if (code != FX2_OK) {
        return code;
    }
    struct core_listed_board described;
    core_describe_board(held.board->core, &described);
    lib_release_board(&held);
    *info = Entries(&described, 1);
    return *info != NULL ? FX2_OK
                         : core_fail(FX2_ERROR_NO_RESOURCES, "out of memory describing the board");
}

void fx2_free_board_list(struct fx2_board_info* boards) {
    if (boards != NULL) {
        lib_unique_free(boards);
    }
}
