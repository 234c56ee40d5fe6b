#include "cli/edge_output.h"

#include <stdio.h>
#include <time.h>

#include "cli/output_format.h"

#define NS_PER_SECOND 1000000000u

void format_seconds(struct text_buffer* line, uint64_t ns) {
    text_printf(line, "%llu.%09llu", (unsigned long long)(ns / NS_PER_SECOND),
                (unsigned long long)(ns % NS_PER_SECOND));
}

static const char* KindWord(int kind) { return kind == FX2_EDGE_RISING ? "rising" : "falling"; }

static void AddTime(struct text_buffer* line, const struct fx2_edge* edge, enum edge_clock clock) {
    switch (clock) {
        case EDGE_CLOCK_UTC:
            format_calendar_time(line, edge->realtime_ns, true, 9);
            return;
        case EDGE_CLOCK_LOCAL:
            format_calendar_time(line, edge->realtime_ns, false, 9);
            return;
        case EDGE_CLOCK_MONOTONIC:
            break;
    }
    format_seconds(line, edge->monotonic_ns);
}

/* Adds what a specifier (the character after %) stands for; false for one that is unknown. */
static bool AddSpecified(struct text_buffer* line, char specifier, const struct fx2_edge* edge,
                         const char* name) {
    switch (specifier) {
        case 'l':
            text_add(line, name);
            return true;
        case 'E':
            text_add(line, KindWord(edge->kind));
            return true;
        case 'e':
            text_add_char(line, edge->kind == FX2_EDGE_RISING ? '1' : '2');
            return true;
        case 'S':
            format_seconds(line, edge->monotonic_ns);
            return true;
        case 'U':
            format_calendar_time(line, edge->realtime_ns, true, 9);
            return true;
        case 'L':
            format_calendar_time(line, edge->realtime_ns, false, 9);
            return true;
        case '%':
            text_add_char(line, '%');
            return true;
        default:
            return false;
    }
}

bool check_edge_format(const char* format, struct text_buffer* error) {
    const struct fx2_edge any = {0};
    struct text_buffer scratch = {0};
    bool known = true;
    for (const char* at = format; *at != '\0'; ++at) {
        if (*at != '%') {
            continue;
        }
        if (at[1] == '\0') {
            text_add(error, "it ends in a lone %");
            known = false;
            break;
        }
        if (!AddSpecified(&scratch, at[1], &any, "")) {
            text_printf(error, "unknown %%%c: expected %%l, %%E, %%e, %%S, %%U, %%L or %%%%",
                        at[1]);
            known = false;
            break;
        }
        ++at;
    }
    text_free(&scratch);
    return known;
}

void format_edge_line(struct text_buffer* line, const struct fx2_edge* edge, const char* name,
                      const struct edge_style* style) {
    if (style->format != NULL) {
        for (const char* at = style->format; *at != '\0'; ++at) {
            if (at[0] == '%' && at[1] != '\0' && AddSpecified(line, at[1], edge, name)) {
                ++at;
            } else {
                text_add_char(line, *at);
            }
        }
        return;
    }
    if (style->json) {
        /* A number a program can compute with, and which clock it counts. */
        const bool monotonic = style->clock == EDGE_CLOCK_MONOTONIC;
        text_add(line, "{\"time\":");
        format_seconds(line, monotonic ? edge->monotonic_ns : edge->realtime_ns);
        text_printf(line, ",\"clock\":\"%s\",\"line\":", monotonic ? "monotonic" : "realtime");
        add_json_string(line, name);
        text_printf(line, ",\"edge\":\"%s\"}", KindWord(edge->kind));
        return;
    }
    AddTime(line, edge, style->clock);
    text_printf(line, "\t%s\t%s", KindWord(edge->kind), name);
}
