/* fx2_list_boards and fx2_describe_board: the core's boards as a list, in memory the caller frees
 * with one call. */
#include <stddef.h>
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
                strlen(listed[i].serial) + 1 + strlen(listed[i].name) + 1;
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
            .name = board->name_read && board->name[0] != '\0' ? Keep(&strings, board->name) : NULL,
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

/* An entry of the list as programs built against the library's first header know it, before
 * fx2_board_info had its name: what fx2_list_boards@FX2CONTROL_1 gives them, so that their
 * boards[i] still finds the i-th board. */
struct board_info_1 {
    unsigned int index;
    const char* path;
    uint16_t vid;
    uint16_t pid;
    const char* product;
    const char* serial;
};
_Static_assert(offsetof(struct board_info_1, serial) == offsetof(struct fx2_board_info, serial),
               "the first header's members, where they were");

/* Hidden as every other name of the library; only its versioned name is exported. */
__attribute__((symver("fx2_list_boards@FX2CONTROL_1"), visibility("default"))) int
lib_list_boards_1(struct board_info_1** boards, size_t* count);

int lib_list_boards_1(struct board_info_1** boards, size_t* count) {
    if (boards == NULL) {
        return fx2_list_boards(NULL, count); /* its refusal, in its words */
    }
    *boards = NULL;
    struct fx2_board_info* listed = NULL;
    const int code = fx2_list_boards(&listed, count);
    if (code != FX2_OK) {
        return code;
    }
    /* In place: each entry is no larger than the one it came from. */
    struct board_info_1* entries = (struct board_info_1*)listed;
    for (size_t i = 0; i < *count; ++i) {
        const struct fx2_board_info board = listed[i];
        entries[i] = (struct board_info_1){board.index, board.path,    board.vid,
                                           board.pid,   board.product, board.serial};
    }
    *boards = entries;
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
