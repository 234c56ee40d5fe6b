/* A C99 program that uses every declaration of the public header, so that the compiler judges
 * each of them. */
#include <fx2control.h>
#include <stdio.h>

static void log_line(const char* line, void* user_data) {
    (void)user_data;
    fprintf(stderr, "%s\n", line);
}

int fx2control_c99_header_check(void);
int fx2control_c99_header_check(void) {
    struct fx2_board_info* boards = NULL;
    size_t count = 0;
    fx2_board* board = NULL;
    unsigned int value = 0;
    enum fx2_port port = FX2_PORT_A;
    fx2_line_names* names = NULL;
    unsigned int lines[2] = {FX2_LINE(FX2_PORT_A, 3), FX2_LINE_COUNT - 1};
    unsigned int levels[2] = {0, 0};
    fx2_monitor* monitor = NULL;
    struct fx2_edge edge;
    enum fx2_edge_kind rising = FX2_EDGE_RISING;
    fx2_set_log_handler(log_line, NULL);
    if (fx2_list_boards(&boards, &count) == FX2_OK && count > 0) {
        printf("%u %s %04x:%04x %s\n", boards[0].index, boards[0].path, boards[0].vid,
               boards[0].pid, boards[0].product ? boards[0].product : "?");
    }
    fx2_free_board_list(boards);
    if (fx2_check_selector("1-1.4") != FX2_OK || fx2_parse_value("1F", &value) != FX2_OK ||
        fx2_parse_mode_word("0x0954", &value) != FX2_OK) {
        return FX2_ERROR_INVALID_ARGUMENT;
    }
    if (fx2_open(NULL, &board) != FX2_OK &&
        fx2_open_described("0", "--board 0", &board) != FX2_OK) {
        printf("%s: %s (%s)\n", fx2_version(), fx2_strerror(FX2_ERROR_NO_BOARD), fx2_last_reason());
        return FX2_ERROR_NO_BOARD;
    }
    fx2_set_mode(board, FX2_MODE_WORD_DEFAULT);
    fx2_write_port(board, FX2_PORT_B, 0x1F);
    fx2_read_port(board, (unsigned int)port, &value);
    if (fx2_line_names_load(NULL, &names) == FX2_OK && fx2_parse_line("a3", &lines[0]) == FX2_OK &&
        fx2_line_find(names, "B0", &lines[1]) == FX2_OK &&
        fx2_mode_port_is_output(FX2_MODE_WORD_DEFAULT, FX2_PORT_B) == 1) {
        fx2_get_lines(board, lines, 2, levels);
        fx2_set_lines(board, &lines[1], &levels[0], 1);
        fx2_toggle_lines(board, &lines[1], 1);
        if (fx2_monitor_start(board, lines, 2, FX2_EDGES_BOTH, 10000000u, 0u, &monitor) == FX2_OK) {
            if (fx2_monitor_fd(monitor) >= 0 && fx2_monitor_read(monitor, &edge, 0) == 1) {
                printf("%u %u %d %llu %llu\n", edge.line, (unsigned int)edge.index, edge.kind,
                       (unsigned long long)edge.monotonic_ns, (unsigned long long)edge.realtime_ns);
            }
            fx2_monitor_stop(monitor);
        }
    }
    fx2_line_names_free(names);
    fx2_close(board);
    return (int)rising + FX2_VERSION_MAJOR + FX2_VERSION_MINOR + FX2_VERSION_PATCH + FX2_PORT_COUNT;
}
