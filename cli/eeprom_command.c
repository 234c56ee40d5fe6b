/* fx2ctl eeprom: the board's boot EEPROM through the library. What needs no board is done first
 * (the files read, flash's image built and its settings checked), so that bad input sends
 * nothing; write, flash and erase go ahead only with a backup of this very board, checked
 * against the part, or --force. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli/board_connection.h"
#include "cli/commands.h"
#include "cli/eeprom_files.h"
#include "cli/eeprom_output.h"
#include "cli/line_output.h"
#include "cli/progress_line.h"

static const char* const kActionWords[] = {"info", "read", "write", "verify", "flash", "erase"};

struct eeprom_run {
    const struct eeprom_request* request;
    struct board_connection board;
    struct progress_line progress;
    struct file_bytes contents; /* write's and verify's FILE, flash's image */
    unsigned char* image;       /* flash's, as the library built it */
    struct file_bytes backup;
};

static bool Say(const char* line) { return write_line(stdout, line); }

/* "fx2ctl: WHAT failed" after the library's reason, the progress line ended first. */
static int Failed(struct eeprom_run* run, const char* what, int code) {
    progress_end(&run->progress);
    if (code == FX2_ERROR_INVALID_ARGUMENT) {
        say_library_reason(); /* refused for what was given: the library does not log those */
    }
    struct text_buffer line = {0};
    text_printf(&line, "%s failed", what);
    say_call_failure(text_of(&line), code);
    text_free(&line);
    return EXIT_FAILED;
}

static int Info(struct eeprom_run* run) {
    struct fx2_eeprom_part part;
    int code = fx2_eeprom_info(run->board.board, &part);
    if (code != FX2_OK) {
        return Failed(run, "asking the board about its EEPROM", code);
    }
    struct text_buffer line = {0};
    format_eeprom_part(&line, &part);
    bool said = Say(text_of(&line));
    if (part.bus_address != 0 && said) {
        text_clear(&line);
        format_eeprom_power_up(&line, &part);
        said = Say(text_of(&line));
        struct fx2_eeprom_contents contents;
        code = fx2_eeprom_next_boot(run->board.board, &contents);
        if (code != FX2_OK) {
            text_free(&line);
            return Failed(run, "reading the EEPROM", code);
        }
        text_clear(&line);
        format_next_boot(&line, &contents, fx2_last_reason());
        said = said && Say(text_of(&line));
        text_clear(&line);
        format_eeprom_settings(&line, &contents);
        said = said && Say(text_of(&line));
    }
    text_free(&line);
    return said ? EXIT_DONE : EXIT_FAILED;
}

static int Read(struct eeprom_run* run) {
    struct fx2_eeprom_part part;
    int code = fx2_eeprom_info(run->board.board, &part);
    if (code == FX2_OK && part.bus_address == 0) {
        /* The library's words for it, as every other call on a board without a part. */
        unsigned char byte;
        code = fx2_eeprom_read(run->board.board, 0, &byte, 1, NULL, NULL);
    }
    if (code != FX2_OK) {
        return Failed(run, "reading the EEPROM", code);
    }
    unsigned char* bytes = malloc(part.size);
    if (bytes == NULL) {
        say_failure("out of memory");
        return EXIT_FAILED;
    }
    code = fx2_eeprom_read(run->board.board, 0, bytes, part.size, progress_tell, &run->progress);
    struct text_buffer line = {0};
    int status = EXIT_DONE;
    if (code != FX2_OK) {
        status = Failed(run, "reading the EEPROM", code);
    } else if (!write_eeprom_file(run->request->file, bytes, part.size, &line)) {
        say_failure(text_of(&line));
        status = EXIT_FAILED;
    } else {
        text_printf(&line, "read the whole EEPROM, %zu bytes, into ", part.size);
        text_add_quoted(&line, run->request->file);
        status = Say(text_of(&line)) ? EXIT_DONE : EXIT_FAILED;
    }
    text_free(&line);
    free(bytes);
    return status;
}

static int Verify(struct eeprom_run* run) {
    size_t difference = 0;
    const int same = fx2_eeprom_verify(run->board.board, run->contents.bytes, run->contents.length,
                                       &difference, progress_tell, &run->progress);
    if (same < 0) {
        return Failed(run, "verifying the EEPROM", same);
    }
    struct text_buffer line = {0};
    int status = EXIT_DONE;
    if (same == 1) {
        text_printf(&line, "the EEPROM holds the %zu bytes of ", run->contents.length);
        text_add_quoted(&line, run->request->file);
        status = Say(text_of(&line)) ? EXIT_DONE : EXIT_FAILED;
    } else {
        unsigned char found = 0;
        const int read = fx2_eeprom_read(run->board.board, difference, &found, 1, NULL, NULL);
        text_add(&line, "the EEPROM differs from ");
        text_add_quoted(&line, run->request->file);
        text_printf(&line, " at byte 0x%04zX (0x%02X in the file", difference,
                    run->contents.bytes[difference]);
        if (read == FX2_OK) {
            text_printf(&line, ", 0x%02X on the part", found);
        }
        text_add_char(&line, ')');
        say_failure(text_of(&line));
        status = EXIT_FAILED;
    }
    text_free(&line);
    return status;
}

/* What the board does at its next power-up with what was written, said after a write. */
static bool SayNextBoot(const unsigned char* written, size_t length) {
    struct fx2_eeprom_contents contents;
    fx2_eeprom_describe(written, length, &contents);
    struct text_buffer line = {0};
    format_next_boot(&line, &contents, fx2_last_reason());
    bool said = Say(text_of(&line));
    if (said && contents.has_settings) {
        text_clear(&line);
        format_eeprom_settings(&line, &contents);
        said = Say(text_of(&line));
    }
    text_free(&line);
    return said;
}

/* write, flash and erase: the backup checked against the part first, unless --force. */
static int Write(struct eeprom_run* run) {
    const char* action = kActionWords[run->request->action];
    fx2_board* board = run->board.board;
    if (run->request->backup != NULL) {
        const int checked = fx2_eeprom_check_backup(board, run->backup.bytes, run->backup.length,
                                                    progress_tell, &run->progress);
        if (checked != FX2_OK) {
            struct text_buffer what = {0};
            text_add(&what, "checking the backup ");
            text_add_quoted(&what, run->request->backup);
            text_printf(&what, " before eeprom %s (nothing was written)", action);
            const int status = Failed(run, text_of(&what), checked);
            text_free(&what);
            return status;
        }
    }
    struct fx2_eeprom_part part = {0};
    int code = FX2_OK;
    size_t length = run->contents.length;
    unsigned char* blank = NULL;
    if (run->request->action == EEPROM_ERASE) {
        code = fx2_eeprom_info(board, &part);
        length = part.size;
        code = code == FX2_OK ? fx2_eeprom_erase(board, progress_tell, &run->progress) : code;
        blank = code == FX2_OK ? malloc(length) : NULL;
        if (blank != NULL) {
            memset(blank, 0xFF, length);
        }
    } else {
        code = fx2_eeprom_write(board, run->contents.bytes, length, progress_tell, &run->progress);
    }
    if (code != FX2_OK) {
        struct text_buffer what = {0};
        text_printf(&what, "eeprom %s", action);
        const int status = Failed(run, text_of(&what), code);
        text_free(&what);
        return status;
    }
    struct text_buffer line = {0};
    text_printf(&line, "%s %zu bytes of the EEPROM, read back and compared",
                run->request->action == EEPROM_ERASE ? "erased" : "wrote", length);
    bool said = Say(text_of(&line));
    text_free(&line);
    said = said && (blank == NULL && run->request->action == EEPROM_ERASE
                        ? true
                        : SayNextBoot(blank != NULL ? blank : run->contents.bytes, length));
    free(blank);
    return said ? EXIT_DONE : EXIT_FAILED;
}

/* Everything that needs no board: the files, flash's image, and the backup or --force. False,
 * with it said, for what is wrong. */
static bool Prepare(struct eeprom_run* run) {
    const struct eeprom_request* request = run->request;
    struct text_buffer error = {0};
    bool ready = true;
    if (request->action == EEPROM_WRITE || request->action == EEPROM_VERIFY) {
        ready = read_eeprom_file(request->file, &run->contents, &error);
    }
    if (ready && request->backup != NULL) {
        ready = read_eeprom_file(request->backup, &run->backup, &error);
    }
    if (!ready) {
        say_failure(text_of(&error));
    }
    text_free(&error);
    if (ready && request->action == EEPROM_FLASH) {
        const int built = fx2_eeprom_build_image(request->firmware, &request->settings, &run->image,
                                                 &run->contents.length);
        if (built != FX2_OK) {
            say_library_reason();
            say_failure(request->firmware == NULL
                            ? "building the image to flash failed (--firmware FILE names "
                              "another firmware)"
                            : "building the image to flash failed");
            return false;
        }
        run->contents.bytes = run->image;
    }
    const bool writes = request->action == EEPROM_WRITE || request->action == EEPROM_FLASH ||
                        request->action == EEPROM_ERASE;
    if (ready && writes && request->backup == NULL && !request->force) {
        struct text_buffer refused = {0};
        text_printf(&refused,
                    "eeprom %s overwrites what the board's EEPROM holds: make a backup of it "
                    "first (fx2ctl eeprom read FILE) and name it (--backup FILE), or give --force",
                    kActionWords[request->action]);
        say_failure(text_of(&refused));
        text_free(&refused);
        return false;
    }
    return ready;
}

int run_eeprom(const struct invocation* invocation) {
    struct eeprom_run run = {.request = &invocation->eeprom};
    progress_start(&run.progress);
    int status = EXIT_USAGE;
    if (Prepare(&run)) {
        if (!board_open(&run.board, invocation)) {
            status = board_failure_status(&run.board);
        } else {
            switch (run.request->action) {
                case EEPROM_INFO:
                    status = Info(&run);
                    break;
                case EEPROM_READ:
                    status = Read(&run);
                    break;
                case EEPROM_VERIFY:
                    status = Verify(&run);
                    break;
                case EEPROM_WRITE:
                case EEPROM_FLASH:
                case EEPROM_ERASE:
                    status = Write(&run);
                    break;
            }
        }
        board_close(&run.board);
    }
    progress_end(&run.progress);
    if (run.image != NULL) {
        fx2_eeprom_free_image(run.image);
    } else {
        file_bytes_free(&run.contents);
    }
    file_bytes_free(&run.backup);
    return status;
}
