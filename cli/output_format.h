/* What fx2ctl prints: one line per board, port, change or set of lines, as text or as one JSON
 * object. Each adds its line, without a newline, to line. */
#ifndef FX2CTL_OUTPUT_FORMAT_H
#define FX2CTL_OUTPUT_FORMAT_H

#include <fx2control.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include "cli/invocation.h"
#include "cli/text_buffer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* "0x5A", "0x12A5": 0x and at least two upper-case digits. */
void format_port_value(struct text_buffer* line, uint32_t value);
/* "0x0954", "0x001F". */
void format_mode_word(struct text_buffer* line, uint16_t word);
/* 'A' for port 0 up to 'E'. */
char port_letter(uint8_t port);

/* A moment of CLOCK_REALTIME, in nanoseconds since 1970, as a calendar time with decimals
 * digits of the second (up to 9): in UTC, "2026-12-15T10:11:12.345Z", or in local time with its
 * offset from UTC, "2026-12-15T19:11:12.345+09:00", so that a log read elsewhere says the same
 * moment. */
void format_calendar_time(struct text_buffer* line, uint64_t ns, bool utc, unsigned decimals);

/* A JSON string with its quotes: quotes, backslashes and control characters escaped, other
 * bytes (UTF-8) as they are. */
void add_json_string(struct text_buffer* line, const char* text);

/* "0  1-1.4  04b4:8613  fx2-control board", the product "-" when the board has none and "?" when
 * it could not be read (add_for_the_terminal shows the rest); as JSON
 * {"index":0,"path":"1-1.4","id":"04b4:8613","product":...} with "" and null for those two. */
void format_list_line(struct text_buffer* line, const struct fx2_board_info* board, bool json);
/* "0x5A"; {"port":"A","value":90}. */
void format_read_line(struct text_buffer* line, uint8_t port, uint32_t value, bool json);
/* get's line: "A3=1 relay1=0", with numeric "1 0", as JSON {"A3":1,"relay1":0}; names as the
 * person wrote them. A JSON object has each name once: a name given again is left out. */
void format_get_line(struct text_buffer* line, const struct named_line* lines,
                     const unsigned* levels, size_t count, bool numeric, bool json);
/* "2026-12-15T10:11:12.345+01:00 0x5A";
 * {"time":"2026-12-15T10:11:12.345+01:00","port":"A","value":90}. */
void format_watch_line(struct text_buffer* line, const char* time, uint8_t port, uint32_t value,
                       bool json);

/* info's first line, as gpioinfo's: "1-1 \"fx2-control board\" - 40 lines:" (the product as
 * list shows it, none when the board has none or it could not be read). */
void format_info_header(struct text_buffer* line, const struct fx2_board_info* board,
                        unsigned line_count);
/* What info says of one line. */
struct line_info {
    unsigned line;
    const char* alias; /* its name from the line names, or NULL */
    int direction;     /* FX2_DIRECTION_INPUT or _OUTPUT, or -1 when the board cannot say */
    unsigned level;
};
/* "\tline  8:\tB0\t\"relay1\"\toutput\tlevel=1" (unnamed, and a direction of unknown, as
 * gpioinfo says them); as JSON
 * {"line":"B0","offset":8,"alias":"relay1","direction":"output","level":1} with null for the
 * unknown. */
void format_info_line(struct text_buffer* line, const struct line_info* info, bool json);

#ifdef __cplusplus
}
#endif

#endif
