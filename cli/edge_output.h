/* How mon shows an edge: by default CLOCK_MONOTONIC's seconds, the kind and the line, separated
 * by tabs ("12345.678901234\trising\tA3"); the time in UTC or local time (with its offset)
 * instead; one JSON object, its time a number of seconds with its clock named; or a format of the
 * person's own. */
#ifndef FX2CTL_EDGE_OUTPUT_H
#define FX2CTL_EDGE_OUTPUT_H

#include <fx2control.h>
#include <stdbool.h>
#include <stdint.h>

#include "cli/invocation.h"
#include "cli/text_buffer.h"

#ifdef __cplusplus
extern "C" {
#endif

struct edge_style {
    enum edge_clock clock;
    bool json;
    const char* format; /* --format's, which says its own time; or NULL */
};

/* name: the line as the person named it. */
void format_edge_line(struct text_buffer* line, const struct fx2_edge* edge, const char* name,
                      const struct edge_style* style);

/* True when every % of format starts a specifier format_edge_line knows; else false, with what
 * is wrong in error. */
bool check_edge_format(const char* format, struct text_buffer* error);

/* "12345.678901234": seconds and nanoseconds. */
void format_seconds(struct text_buffer* line, uint64_t ns);

#ifdef __cplusplus
}
#endif

#endif
