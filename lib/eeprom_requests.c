/* The boot EEPROM through the board's firmware (protocol/eeprom_protocol.h): what it knows of the
 * part, the part read and written 64 bytes a request, and every write in the order that leaves a
 * board whose power fails half-way bootable (fx2control.h tells it). */
#include <stdlib.h>
#include <string.h>

#include "core/reasons.h"
#include "fx2control.h"
#include "lib/board_offers.h"
#include "lib/eeprom_contents.h"
#include "lib/open_boards.h"
#include "protocol/boot_image.h"
#include "protocol/eeprom_protocol.h"

/* The most bytes one request carries either way: a full-speed packet, which every host
 * controller and the firmware take without splitting. */
#define CHUNK 64u
/* What byte 0 holds while the rest is written: it boots nothing, and it is a blank part's. */
#define BOOTS_NOTHING 0xFFu

/* What the helpers below need for one call. held points to the caller's own lib_held_board, which
   must outlive this; HoldPart fills in held and info, and progress may be NULL. */
struct part {
    struct lib_held_board* held;
    struct fx2_eeprom_part info;
    fx2_progress_handler progress;
    void* user_data;
};

/* How far one step of a call has got, for the person's progress line. */
struct step {
    const char* doing;
    size_t done;
    size_t total;
};

/* done grows even when nobody listens, and the handler gets the running sum, not the size of the
   latest piece. */
static void Tell(const struct part* part, struct step* step, size_t more) {
    step->done += more;
    if (part->progress != NULL) {
        part->progress(step->doing, step->done, step->total, part->user_data);
    }
}

/* A board without a part is a success here, with info all zero. fx2_eeprom_info hands that on as
   an answer, while HoldPart turns it into a failure. */
static int AskInfo(struct lib_held_board* held, struct fx2_eeprom_part* info) {
    const struct core_setup ask = lib_eeprom_info_request();
    const int needed = lib_need_offers(held, BOARD_OFFERS_EEPROM, &ask, "the boot EEPROM");
    if (needed != FX2_OK) {
        return needed;
    }
    unsigned char reply[BOARD_EEPROM_INFO_LENGTH] = {0};
    const int code = lib_transfer(held, &ask, reply, sizeof reply);
    if (code != FX2_OK) {
        return code;
    }
    const unsigned bus = reply[BOARD_EEPROM_INFO_BUS_ADDRESS];
    const unsigned bytes = reply[BOARD_EEPROM_INFO_ADDRESS_BYTES];
    const unsigned size_log2 = reply[BOARD_EEPROM_INFO_SIZE];
    const unsigned page = reply[BOARD_EEPROM_INFO_PAGE];
    *info = (struct fx2_eeprom_part){0};
    if (bus == 0) {
        return FX2_OK;
    }
    /* Sizes are powers of two: 7 to 8 means 128 to 256 bytes with one address byte, 12 to 16 means
       4096 to 65536 with two. These bounds also keep the shift that computes the size within
       range. */
    const bool one_byte =
        bus == BOARD_EEPROM_ONE_BYTE_BUS_ADDRESS && bytes == 1 && size_log2 >= 7 && size_log2 <= 8;
    const bool two_bytes = bus == BOARD_EEPROM_TWO_BYTE_BUS_ADDRESS && bytes == 2 &&
                           size_log2 >= 12 && size_log2 <= 16;
    /* A power of two shares no bit with the number below it: for 64, 64 & 63 is 0 and passes,
       while for 48, 48 & 47 is 32 and is refused. */
    if ((!one_byte && !two_bytes) || page == 0 || (page & (page - 1)) != 0) {
        return core_fail_logged(FX2_ERROR_IO,
                                "asking the board about its EEPROM: its answer (I2C 0x%02X, %u "
                                "address bytes, size 2^%u, pages of %u) is no part's",
                                bus, bytes, size_log2, page);
    }
    *info = (struct fx2_eeprom_part){
        .bus_address = bus,
        .address_bytes = bytes,
        .size = (size_t)1 << size_log2,
        .page_size = page,
        .found_at_power_up = reply[BOARD_EEPROM_INFO_BOOT_ID],
        .took_settings = (reply[BOARD_EEPROM_INFO_FLAGS] & BOARD_EEPROM_TOOK_SETTINGS) != 0,
    };
    return FX2_OK;
}

/* The board held for a call on its part, and the part asked about; 0, or the failure with the
 * board let go. A board without a part is FX2_ERROR_NOT_OFFERED. */
static int HoldPart(fx2_board* board, const char* doing, struct lib_held_board* held,
                    struct part* part) {
    const struct core_setup ask = lib_eeprom_info_request();
    int code = lib_hold_board(board, &ask, held);
    if (code != FX2_OK) {
        return code;
    }
    /* Set before AskInfo runs, and still pointing at the caller's struct when this returns, so
       that later transfers use the same hold. */
    part->held = held;
    code = AskInfo(held, &part->info);
    if (code == FX2_OK && part->info.bus_address == 0) {
        code = core_fail_logged(FX2_ERROR_NOT_OFFERED,
                                "%s: the board has no EEPROM (none answers on its I2C bus, at "
                                "0x50 or 0x51)",
                                doing);
    }
    /* Callers release the board only after a success; on a failure it is already released here. */
    if (code != FX2_OK) {
        lib_release_board(held);
    }
    return code;
}

/* Splits the range into requests of at most CHUNK bytes, so 150 bytes go as 64, 64 and 22. The
   range must already lie on the part. A failure stops at once and leaves the earlier bytes in
   data; step may be NULL when no progress is to be told. */
static int Read(struct part* part, size_t offset, unsigned char* data, size_t length,
                struct step* step) {
    for (size_t at = 0; at < length;) {
        const uint16_t count = (uint16_t)(length - at < CHUNK ? length - at : CHUNK);
        const struct core_setup read = lib_eeprom_read_request((unsigned)(offset + at));
        const int code = lib_transfer(part->held, &read, data + at, count);
        if (code != FX2_OK) {
            return code;
        }
        at += count;
        if (step != NULL) {
            Tell(part, step, count);
        }
    }
    return FX2_OK;
}

/* Written in requests that each stay within one CHUNK of the part, so that none spans more of
 * its pages than it must. */
static int Write(struct part* part, size_t offset, const unsigned char* data, size_t length,
                 struct step* step) {
    for (size_t at = 0; at < length;) {
        const size_t address = offset + at;
        /* Bytes left up to the next multiple of CHUNK. Writing 100 bytes from address 8 gives a
           first request of 56, which ends at 64, and then one of 44. */
        const size_t room = CHUNK - address % CHUNK;
        const uint16_t count = (uint16_t)(length - at < room ? length - at : room);
        unsigned char chunk[CHUNK];
        /* lib_transfer takes the same writable buffer for both directions, so the caller's const
           bytes are sent from a copy. */
        memcpy(chunk, data + at, count);
        const struct core_setup write = lib_eeprom_write_request((unsigned)address);
        const int code = lib_transfer(part->held, &write, chunk, count);
        if (code != FX2_OK) {
            return code;
        }
        at += count;
        if (step != NULL) {
            Tell(part, step, count);
        }
    }
    return FX2_OK;
}

/* Where the part differs from expected (length bytes from offset). */
struct difference {
    size_t offset;
    unsigned char expected;
    unsigned char found;
};

/* 1 when the part holds expected, 0 when it does not (*difference says where first), or a read's
 * failure. */
static int Compare(struct part* part, size_t offset, const unsigned char* expected, size_t length,
                   struct step* step, struct difference* difference) {
    /* Reads and compares one chunk at a time and stops at the first byte that differs, so a
       difference near the start costs few requests. No bytes at all count as equal. */
    for (size_t at = 0; at < length; at += CHUNK) {
        const size_t count = length - at < CHUNK ? length - at : CHUNK;
        unsigned char found[CHUNK];
        const int code = Read(part, offset + at, found, count, step);
        if (code != FX2_OK) {
            return code;
        }
        for (size_t i = 0; i < count; ++i) {
            /* The offset reported is counted from the start of the part, not from the start of
               expected. */
            if (found[i] != expected[at + i]) {
                *difference = (struct difference){offset + at + i, expected[at + i], found[i]};
                return 0;
            }
        }
    }
    return 1;
}

/* Called once a byte read back wrong. It reads byte 0 from the part again, because the write may
   have stopped before or after byte 0 got its own value, and a write-protected part may never have
   given up its old one. The message then tells the person what the next power-up will do. The
   result is FX2_ERROR_IO even if this extra read fails. */
static int NotWritten(struct part* part, const struct difference* difference) {
    unsigned char first = BOOTS_NOTHING;
    const int read = Read(part, 0, &first, 1, NULL);
    const bool boots = read == FX2_OK && (first == BOOT_IMAGE_IDS || first == BOOT_IMAGE_LOAD);
    return core_fail_logged(
        FX2_ERROR_IO,
        "writing the EEPROM: byte 0x%04zX reads back 0x%02X where 0x%02X was written (a "
        "write-protected part keeps its bytes); %s",
        difference->offset, difference->found, difference->expected,
        read != FX2_OK ? "what the board boots at its next power-up is not known"
        : boots        ? "its byte 0 still says what the board boots at its next power-up"
                       : "byte 0 boots nothing: the board comes up as a blank chip");
}

/* Needs at least BOOT_IMAGE_HEADER_LENGTH bytes, or the subtraction below would wrap.
   fx2_eeprom_write has this from lib_check_image, and fx2_eeprom_erase from the smallest part size
   AskInfo accepts. */
static int WriteSafely(struct part* part, const unsigned char* contents, size_t length) {
    /* Every byte once, byte 0 as the value that boots nothing; then all read back, byte 0's
     * own value written on the way, once the rest is right. */
    struct step writing = {"writing", 0, length};
    /* Both steps add up to exactly length. Writing counts byte 0, then the bytes behind the
       header, then the rest of the header; reading back counts length - 1 bytes and then byte 0. */
    struct step checking = {"reading back", 0, length};
    const unsigned char boots_nothing = BOOTS_NOTHING;
    /* This has to come first: once it has landed, a power cut during the writes that follow leaves
       a part that boots nothing, not one that boots half an image. */
    int code = Write(part, 0, &boots_nothing, 1, &writing);
    if (code == FX2_OK) {
        code = Write(part, BOOT_IMAGE_HEADER_LENGTH, contents + BOOT_IMAGE_HEADER_LENGTH,
                     length - BOOT_IMAGE_HEADER_LENGTH, &writing);
    }
    if (code == FX2_OK) {
        code = Write(part, 1, contents + 1, BOOT_IMAGE_HEADER_LENGTH - 1, &writing);
    }
    struct difference difference = {0};
    /* From here on same carries three outcomes: 1 for equal, 0 for a difference, anything else a
       failure code. A write that failed skips the comparison and passes its code through. */
    int same =
        code == FX2_OK ? Compare(part, 1, contents + 1, length - 1, &checking, &difference) : code;
    if (same == 1) {
        /* Only now may the part become bootable, as every other byte has been read back and found
           right. No step is given because byte 0 was already counted when it was first written. In
           an erase this writes 0xFF a second time. */
        code = Write(part, 0, contents, 1, NULL);
        same = code == FX2_OK ? Compare(part, 0, contents, 1, &checking, &difference) : code;
    }
    return same == 1 ? FX2_OK : same == 0 ? NotWritten(part, &difference) : same;
}

static int NullArgument(const char* function, const char* what) {
    return core_fail(FX2_ERROR_INVALID_ARGUMENT, "%s got NULL for %s", function, what);
}

/* Does not go through HoldPart, since a board with no EEPROM is a valid answer here: FX2_OK with a
   bus_address of 0. On a failure *info is left as it was. */
int fx2_eeprom_info(fx2_board* board, struct fx2_eeprom_part* info) {
    if (info == NULL) {
        return NullArgument("fx2_eeprom_info", "the info");
    }
    const struct core_setup ask = lib_eeprom_info_request();
    struct lib_held_board held;
    int code = lib_hold_board(board, &ask, &held);
    if (code != FX2_OK) {
        return code;
    }
    struct fx2_eeprom_part asked;
    code = AskInfo(&held, &asked);
    lib_release_board(&held);
    if (code == FX2_OK) {
        *info = asked;
    }
    return code;
}

/* Whether length bytes from offset lie on the part; 0 or the failure, said. */
static int OnThePart(const struct part* part, const char* doing, size_t offset, size_t length) {
    /* Written as a subtraction so that a huge offset plus length cannot wrap round and pass. On a
       part of 256 bytes, offset 256 passes the first test, but then even a length of 1 is more
       than the 0 bytes left. */
    if (offset > part->info.size || length > part->info.size - offset) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                         "%s: %zu bytes from byte %zu reach past the end of the board's EEPROM "
                         "of %zu bytes",
                         doing, length, offset, part->info.size);
    }
    return FX2_OK;
}

/* The whole range must lie on the part; a range that reaches past the end is refused, not
   shortened. If a transfer fails midway, data holds the bytes read up to then. */
int fx2_eeprom_read(fx2_board* board, size_t offset, unsigned char* data, size_t length,
                    fx2_progress_handler progress, void* user_data) {
    if (data == NULL || length == 0) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                         "fx2_eeprom_read got NULL for the data, or no bytes to read");
    }
    struct lib_held_board held;
    struct part part = {.progress = progress, .user_data = user_data};
    int code = HoldPart(board, "reading the EEPROM", &held, &part);
    if (code != FX2_OK) {
        return code;
    }
    code = OnThePart(&part, "reading the EEPROM", offset, length);
    struct step reading = {"reading", 0, length};
    if (code == FX2_OK) {
        code = Read(&part, offset, data, length, &reading);
    }
    lib_release_board(&held);
    return code;
}

int fx2_eeprom_write(fx2_board* board, const unsigned char* contents, size_t length,
                     fx2_progress_handler progress, void* user_data) {
    if (contents == NULL || length == 0) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                         "fx2_eeprom_write got NULL for the contents, or no bytes to write");
    }
    struct lib_held_board held;
    struct part part = {.progress = progress, .user_data = user_data};
    int code = HoldPart(board, "writing the EEPROM", &held, &part);
    if (code != FX2_OK) {
        return code;
    }
    /* The check needs the part's real size, so it can only run once the board is held, and it must
       pass before the first byte is written. An image that does not fit or does not boot leaves
       the part untouched. */
    code = lib_check_image(contents, length, part.info.size);
    if (code == FX2_OK) {
        code = WriteSafely(&part, contents, length);
    }
    lib_release_board(&held);
    return code;
}

/* Writes 0xFF over the whole part through WriteSafely, so an erase is read back and reported like
   any other write, with the same two progress steps. */
int fx2_eeprom_erase(fx2_board* board, fx2_progress_handler progress, void* user_data) {
    struct lib_held_board held;
    struct part part = {.progress = progress, .user_data = user_data};
    int code = HoldPart(board, "erasing the EEPROM", &held, &part);
    if (code != FX2_OK) {
        return code;
    }
    /* The size is known only after the board has answered, so the buffer is made while the board
       is held, and running out of memory still has to reach the release below. */
    unsigned char* blank = malloc(part.info.size);
    if (blank == NULL) {
        code = core_fail(FX2_ERROR_NO_RESOURCES, "out of memory erasing the EEPROM");
    } else {
        memset(blank, BOOTS_NOTHING, part.info.size);
        code = WriteSafely(&part, blank, part.info.size);
        free(blank);
    }
    lib_release_board(&held);
    return code;
}

/* The comparison behind fx2_eeprom_verify and fx2_eeprom_check_backup: 1, 0 or a failure, with
 * backup's check of the size first. */
static int CompareWithPart(fx2_board* board, const char* doing, const unsigned char* contents,
                           size_t length, bool whole_part, struct difference* difference,
                           fx2_progress_handler progress, void* user_data) {
    struct lib_held_board held;
    struct part part = {.progress = progress, .user_data = user_data};
    int code = HoldPart(board, doing, &held, &part);
    if (code != FX2_OK) {
        return code;
    }
    /* A backup must match the part's size exactly. Otherwise the contents may be shorter than the
       part, and only that many bytes from byte 0 are compared. */
    if (whole_part && length != part.info.size) {
        code = core_fail(FX2_ERROR_INVALID_ARGUMENT,
                         "the backup holds %zu bytes, the board's EEPROM %zu: it is no backup of "
                         "this part (fx2ctl eeprom read makes one)",
                         length, part.info.size);
    } else {
        code = OnThePart(&part, doing, 0, length);
    }
    struct step reading = {"reading", 0, length};
    if (code == FX2_OK) {
        /* The meaning of code changes here: up to now 0 was success, but from Compare 0 means that
           a byte differs and 1 that all are equal. */
        code = Compare(&part, 0, contents, length, &reading, difference);
    }
    lib_release_board(&held);
    return code;
}

/* Returns 1 when the part holds the contents, 0 when it does not, or a failure code, so a caller
   must not take 0 for success. difference may be NULL and is written only when the result is 0. */
int fx2_eeprom_verify(fx2_board* board, const unsigned char* contents, size_t length,
                      size_t* difference, fx2_progress_handler progress, void* user_data) {
    if (contents == NULL || length == 0) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                         "fx2_eeprom_verify got NULL for the contents, or no bytes to compare");
    }
    struct difference found = {0};
    const int code = CompareWithPart(board, "verifying the EEPROM", contents, length, false, &found,
                                     progress, user_data);
    if (code == 0 && difference != NULL) {
        *difference = found.offset;
    }
    return code;
}

/* Unlike fx2_eeprom_verify, this answers as an ordinary call: FX2_OK when backup equals the whole
   part, and an error naming the first byte that differs when it does not. */
int fx2_eeprom_check_backup(fx2_board* board, const unsigned char* backup, size_t length,
                            fx2_progress_handler progress, void* user_data) {
    if (backup == NULL || length == 0) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                         "fx2_eeprom_check_backup got NULL for the backup, or no bytes");
    }
    struct difference found = {0};
    const int code = CompareWithPart(board, "checking the backup", backup, length, true, &found,
                                     progress, user_data);
    /* Turns Compare's 1 into FX2_OK and passes failures on; only a difference, 0, goes on to the
       message below. */
    if (code != 0) {
        return code == 1 ? FX2_OK : code;
    }
    return core_fail(FX2_ERROR_INVALID_ARGUMENT,
                     "the backup is not this board's EEPROM as it is now: byte 0x%04zX differs "
                     "(0x%02X in the backup, 0x%02X on the part)",
                     found.offset, found.expected, found.found);
}

/* Lets lib_describe_contents read from a board: source is the struct part given to it. No step is
   passed, so these reads tell no progress. */
static int ReadForDescription(void* source, size_t offset, unsigned char* bytes, size_t count) {
    return Read(source, offset, bytes, count, NULL);
}

int fx2_eeprom_next_boot(fx2_board* board, struct fx2_eeprom_contents* description) {
    if (description == NULL) {
        return NullArgument("fx2_eeprom_next_boot", "the description");
    }
    struct lib_held_board held;
    struct part part = {0};
    int code = HoldPart(board, "reading the EEPROM", &held, &part);
    if (code != FX2_OK) {
        return code;
    }
    struct fx2_eeprom_contents described;
    /* The span is the whole part, but only the bytes the walk asks for are transferred, so a blank
       part costs a read of one byte. The result goes to a local first, and *description changes
       only on success. */
    code = lib_describe_contents(ReadForDescription, &part, part.info.size, &described);
    lib_release_board(&held);
    if (code == FX2_OK) {
        *description = described;
    }
    return code;
}
