#include "cli/edge_output.h"

#include <stdio.h>
#include <time.h>

#include "cli/output_format.h"

#define NS_PER_SECOND 1000000000u

/* The date and time of a moment, with nanoseconds; in UTC or in local time. */
static void AddCalendarTime(struct text_buffer* line, uint64_t ns, bool utc) {
    const time_t seconds = (time_t)(ns / NS_PER_SECOND);
    struct tm parts;
    if (utc) {
        gmtime_r(&seconds, &parts);
    } else {
        localtime_r(&seconds, &parts);
    }
    char text[48];
    const size_t length = strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    text_add_bytes(line, text, length);
    text_printf(line, ".%09llu%s", (unsigned long long)(ns % NS_PER_SECOND), utc ? "Z" : "");
}

void format_seconds(struct text_buffer* line, uint64_t ns) {
    text_printf(line, "%llu.%09llu", (unsigned long long)(ns / NS_PER_SECOND),
                (unsigned long long)(ns % NS_PER_SECOND));
}

void format_utc_time(struct text_buffer* line, uint64_t ns) { AddCalendarTime(line, ns, true); }

void format_local_time_ns(struct text_buffer* line, uint64_t ns) {
    AddCalendarTime(line, ns, false);
}

static const char* KindWord(int kind) { return kind == FX2_EDGE_RISING ? "rising" : "falling"; }

static void AddTime(struct text_buffer* line, const struct fx2_edge* edge, enum edge_clock clock) {
    switch (clock) {
        case EDGE_CLOCK_UTC:
            format_utc_time(line, edge->realtime_ns);
            return;
        case EDGE_CLOCK_LOCAL:
            format_local_time_ns(line, edge->realtime_ns);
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
            format_utc_time(line, edge->realtime_ns);
            return true;
        case 'L':
            format_local_time_ns(line, edge->realtime_ns);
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
        text_add(line, "{\"time\":\"");
        AddTime(line, edge, style->clock);
        text_add(line, "\",\"line\":");
        add_json_string(line, name);
        text_printf(line, ",\"edge\":\"%s\"}", KindWord(edge->kind));
        return;
    }
    AddTime(line, edge, style->clock);
    text_printf(line, "\t%s\t%s", KindWord(edge->kind), name);
}
