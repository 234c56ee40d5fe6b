#include "cli/board_connection.h"

#include <stdio.h>
#include <stdlib.h>

#include "cli/commands.h"
#include "cli/line_output.h"
#include "cli/output_format.h"
#include "cli/text_buffer.h"

/* "reading A3 relay1 failed": what a line command did, with the lines as the person named
 * them. A line call refuses no argument of fx2ctl's (each was checked), but a line the library
 * knows to be an input: its sentence, which says so as it does to any program, comes first. */
static void SayLinesFailed(const char* doing, const struct invocation* invocation, int code) {
    if (code == FX2_ERROR_INVALID_ARGUMENT) {
        say_library_reason();
    }
    struct text_buffer what = {0};
    text_add(&what, doing);
    for (size_t i = 0; i < invocation->line_count; ++i) {
        text_add_char(&what, ' ');
        text_add(&what, invocation->lines[i].name);
    }
    text_add(&what, " failed");
    say_call_failure(text_of(&what), code);
    text_free(&what);
}

/* The lines' numbers, as the library takes them; NULL when out of memory, which is said. */
static unsigned* LineNumbers(const struct invocation* invocation) {
    unsigned* numbers = calloc(invocation->line_count, sizeof *numbers);
    if (numbers == NULL) {
        say_failure("out of memory");
        return NULL;
    }
    for (size_t i = 0; i < invocation->line_count; ++i) {
        numbers[i] = invocation->lines[i].line;
    }
    return numbers;
}

bool board_open(struct board_connection* connection, const struct invocation* invocation) {
    *connection = (struct board_connection){NULL, false};
    const int code = invocation->board_selector != NULL
                         ? fx2_open_described(invocation->board_selector, invocation->board_said_as,
                                              &connection->board)
                         : fx2_open(NULL, &connection->board);
    if (code == FX2_OK) {
        return true;
    }
    /* Every argument was checked already: what the library refuses is the environment's. */
    connection->bad_setting = code == FX2_ERROR_INVALID_ARGUMENT;
    struct text_buffer what = {0};
    text_add(&what, "could not open the board");
    if (invocation->board_said_as != NULL) {
        text_add(&what, " chosen by ");
        text_add(&what, invocation->board_said_as);
    }
    say_call_failure(text_of(&what), code);
    text_free(&what);
    return false;
}

void board_close(struct board_connection* connection) {
    fx2_close(connection->board);
    connection->board = NULL;
}

int board_failure_status(const struct board_connection* connection) {
    return connection->bad_setting ? EXIT_USAGE : EXIT_FAILED;
}

bool board_send_mode(struct board_connection* connection, uint16_t word) {
    const int code = fx2_set_mode(connection->board, word);
    if (code != FX2_OK) {
        struct text_buffer what = {0};
        text_add(&what, "sending the mode word ");
        format_mode_word(&what, word);
        text_add(&what, " failed");
        say_call_failure(text_of(&what), code);
        text_free(&what);
        return false;
    }
    return true;
}

bool board_write(struct board_connection* connection, uint8_t port, uint8_t value) {
    const int code = fx2_write_port(connection->board, port, value);
    if (code != FX2_OK) {
        struct text_buffer what = {0};
        text_add(&what, "writing ");
        format_port_value(&what, value);
        text_printf(&what, " to port %c failed", port_letter(port));
        say_call_failure(text_of(&what), code);
        text_free(&what);
        return false;
    }
    return true;
}

bool board_read(struct board_connection* connection, uint8_t port, uint32_t* value) {
    unsigned read = 0;
    const int code = fx2_read_port(connection->board, port, &read);
    if (code != FX2_OK) {
        char what[32];
        snprintf(what, sizeof what, "reading port %c failed", port_letter(port));
        say_call_failure(what, code);
        return false;
    }
    *value = read;
    return true;
}

bool board_get_lines(struct board_connection* connection, const struct invocation* invocation,
                     unsigned* levels) {
    unsigned* numbers = LineNumbers(invocation);
    if (numbers == NULL) {
        return false;
    }
    const int code = fx2_get_lines(connection->board, numbers, invocation->line_count, levels);
    free(numbers);
    if (code != FX2_OK) {
        SayLinesFailed("reading", invocation, code);
        return false;
    }
    return true;
}

bool board_set_lines(struct board_connection* connection, const struct invocation* invocation) {
    unsigned* numbers = LineNumbers(invocation);
    if (numbers == NULL) {
        return false;
    }
    const int code =
        fx2_set_lines(connection->board, numbers, invocation->levels, invocation->line_count);
    free(numbers);
    if (code != FX2_OK) {
        SayLinesFailed("setting", invocation, code);
        return false;
    }
    return true;
}

bool board_toggle_lines(struct board_connection* connection, const struct invocation* invocation) {
    unsigned* numbers = LineNumbers(invocation);
    if (numbers == NULL) {
        return false;
    }
    const int code = fx2_toggle_lines(connection->board, numbers, invocation->line_count);
    free(numbers);
    if (code != FX2_OK) {
        SayLinesFailed("toggling", invocation, code);
        return false;
    }
    return true;
}

bool board_set_directions(struct board_connection* connection,
                          const struct invocation* invocation) {
    unsigned* numbers = LineNumbers(invocation);
    if (numbers == NULL) {
        return false;
    }
    const int code = fx2_set_line_directions(connection->board, numbers, invocation->directions,
                                             invocation->line_count);
    free(numbers);
    if (code != FX2_OK) {
        SayLinesFailed("setting the direction of", invocation, code);
        return false;
    }
    return true;
}

fx2_monitor* board_start_monitor(struct board_connection* connection,
                                 const struct invocation* invocation) {
    unsigned* numbers = LineNumbers(invocation);
    if (numbers == NULL) {
        return NULL;
    }
    fx2_monitor* monitor = NULL;
    const int code =
        fx2_monitor_start(connection->board, numbers, invocation->line_count, invocation->edges,
                          invocation->period_ns, invocation->debounce_ns, &monitor);
    free(numbers);
    if (code != FX2_OK) {
        SayLinesFailed("watching", invocation, code);
        return NULL;
    }
    return monitor;
}

int board_next_edge(const struct invocation* invocation, fx2_monitor* monitor,
                    struct fx2_edge* edge) {
    const int got = fx2_monitor_read(monitor, edge, 0);
    if (got < 0) {
        SayLinesFailed("watching", invocation, got);
        return -1;
    }
    return got;
}

bool board_open_and_set_mode(struct board_connection* connection,
                             const struct invocation* invocation) {
    return board_open(connection, invocation) &&
           (!invocation->send_mode || board_send_mode(connection, invocation->mode_first));
}

int board_run(const struct invocation* invocation,
              bool (*requests)(struct board_connection* connection,
                               const struct invocation* invocation)) {
    struct board_connection board;
    int status = EXIT_FAILED;
    if (!board_open_and_set_mode(&board, invocation)) {
        status = board_failure_status(&board);
    } else if (requests(&board, invocation)) {
        status = EXIT_DONE;
    }
    board_close(&board);
    return status;
}

static bool OpenForWatching(struct stop_signals* stop, struct board_connection* connection,
                            const struct invocation* invocation) {
    *connection = (struct board_connection){NULL, false};
    if (!stop_signals_ready(stop)) {
        say_failure("cannot take SIGINT and SIGTERM to stop watching");
        return false;
    }
    return board_open_and_set_mode(connection, invocation);
}

int board_run_watching(const struct invocation* invocation,
                       bool (*watch)(struct board_connection* connection,
                                     const struct invocation* invocation,
                                     const struct stop_signals* stop)) {
    /* Before the board opens: the threads libusb starts then hold the signals too. */
    struct stop_signals stop;
    stop_signals_take(&stop);
    struct board_connection board;
    int status = EXIT_FAILED;
    if (!OpenForWatching(&stop, &board, invocation)) {
        status = board_failure_status(&board);
    } else if (watch(&board, invocation, &stop)) {
        status = EXIT_DONE;
    }
    board_close(&board);
    stop_signals_release(&stop);
    return status;
}
