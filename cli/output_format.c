#include "cli/output_format.h"

#include <stdio.h>
#include <string.h>

#include "cli/terminal_text.h"

#define FIELD_SEPARATOR "  "

void format_port_value(struct text_buffer* line, uint32_t value) {
    text_printf(line, "0x%02X", (unsigned)value);
}

void format_mode_word(struct text_buffer* line, uint16_t word) {
    text_printf(line, "0x%04X", (unsigned)word);
}

char port_letter(uint8_t port) { return (char)('A' + port); }

void format_calendar_time(struct text_buffer* line, uint64_t ns, bool utc, unsigned decimals) {
    const time_t seconds = (time_t)(ns / 1000000000u);
    struct tm parts;
    if (utc) {
        gmtime_r(&seconds, &parts);
    } else {
        localtime_r(&seconds, &parts);
    }
    char text[48];
    const size_t length = strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    text_add_bytes(line, text, length);
    uint64_t fraction = ns % 1000000000u;
    for (unsigned dropped = decimals; dropped < 9; ++dropped) {
        fraction /= 10;
    }
    text_printf(line, ".%0*llu", (int)decimals, (unsigned long long)fraction);
    if (utc) {
        text_add_char(line, 'Z');
        return;
    }
    const long offset = parts.tm_gmtoff;
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    text_printf(line, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

void add_json_string(struct text_buffer* line, const char* text) {
    text_add_char(line, '"');
    for (const char* c = text; *c != '\0'; ++c) {
        const unsigned char byte = (unsigned char)*c;
        if (*c == '"' || *c == '\\') {
            text_add_char(line, '\\');
            text_add_char(line, *c);
        } else if (byte < 0x20) {
            text_printf(line, "\\u%04x", (unsigned)byte);
        } else {
            text_add_char(line, *c);
        }
    }
    text_add_char(line, '"');
}

void format_list_line(struct text_buffer* line, const struct fx2_board_info* board, bool json) {
    char id[16];
    snprintf(id, sizeof id, "%04x:%04x", (unsigned)board->vid, (unsigned)board->pid);
    if (!json) {
        text_printf(line, "%u" FIELD_SEPARATOR "%s" FIELD_SEPARATOR "%s" FIELD_SEPARATOR,
                    board->index, board->path, id);
        if (board->product == NULL) {
            text_add_char(line, '?');
        } else if (board->product[0] == '\0') {
            text_add_char(line, '-');
        } else {
            add_for_the_terminal(line, board->product, strlen(board->product));
        }
        /* The name last: it is any text, spaces and all, up to the end of the line. */
        if (board->serial != NULL) {
            text_add(line, FIELD_SEPARATOR "serial ");
            add_for_the_terminal(line, board->serial, strlen(board->serial));
        }
        if (board->name != NULL) {
            text_add(line, FIELD_SEPARATOR "name ");
            add_for_the_terminal(line, board->name, strlen(board->name));
        }
        return;
    }
    text_printf(line, "{\"index\":%u,\"path\":", board->index);
    add_json_string(line, board->path);
    text_add(line, ",\"id\":");
    add_json_string(line, id);
    const struct {
        const char* key;
        const char* value;
    } strings[] = {{"product", board->product}, {"serial", board->serial}, {"name", board->name}};
    for (size_t i = 0; i < sizeof strings / sizeof strings[0]; ++i) {
        text_printf(line, ",\"%s\":", strings[i].key);
        if (strings[i].value != NULL) {
            add_json_string(line, strings[i].value);
        } else {
            text_add(line, "null");
        }
    }
    text_add_char(line, '}');
}

static void AddJsonPortAndValue(struct text_buffer* line, uint8_t port, uint32_t value) {
    text_printf(line, "\"port\":\"%c\",\"value\":%u", port_letter(port), (unsigned)value);
}

void format_read_line(struct text_buffer* line, uint8_t port, uint32_t value, bool json) {
    if (!json) {
        format_port_value(line, value);
        return;
    }
    text_add_char(line, '{');
    AddJsonPortAndValue(line, port, value);
    text_add_char(line, '}');
}

static bool NamedBefore(const struct named_line* lines, size_t at) {
    for (size_t i = 0; i < at; ++i) {
        if (strcmp(lines[i].name, lines[at].name) == 0) {
            return true;
        }
    }
    return false;
}

void format_get_line(struct text_buffer* line, const struct named_line* lines,
                     const unsigned* levels, size_t count, bool numeric, bool json) {
    if (json) {
        text_add_char(line, '{');
        bool first = true;
        for (size_t i = 0; i < count; ++i) {
            if (NamedBefore(lines, i)) {
                continue;
            }
            if (!first) {
                text_add_char(line, ',');
            }
            first = false;
            add_json_string(line, lines[i].name);
            text_printf(line, ":%u", levels[i]);
        }
        text_add_char(line, '}');
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            text_add_char(line, ' ');
        }
        if (!numeric) {
            text_add(line, lines[i].name);
            text_add_char(line, '=');
        }
        text_printf(line, "%u", levels[i]);
    }
}

void format_watch_line(struct text_buffer* line, const char* time, uint8_t port, uint32_t value,
                       bool json) {
    if (!json) {
        text_add(line, time);
        text_add_char(line, ' ');
        format_port_value(line, value);
        return;
    }
    text_add(line, "{\"time\":");
    add_json_string(line, time);
    text_add_char(line, ',');
    AddJsonPortAndValue(line, port, value);
    text_add_char(line, '}');
}

void format_info_header(struct text_buffer* line, const struct fx2_board_info* board,
                        unsigned line_count) {
    text_add(line, board->path);
    if (board->product != NULL && board->product[0] != '\0') {
        text_add(line, " \"");
        add_for_the_terminal(line, board->product, strlen(board->product));
        text_add_char(line, '"');
    }
    text_printf(line, " - %u lines:", line_count);
}

static const char* DirectionWord(int direction) {
    return direction == FX2_DIRECTION_OUTPUT  ? "output"
           : direction == FX2_DIRECTION_INPUT ? "input"
                                              : NULL;
}

void format_info_line(struct text_buffer* line, const struct line_info* info, bool json) {
    const char name[3] = {port_letter((uint8_t)(info->line / 8)), (char)('0' + info->line % 8),
                          '\0'};
    const char* direction = DirectionWord(info->direction);
    if (json) {
        text_printf(line, "{\"line\":\"%s\",\"offset\":%u,\"alias\":", name, info->line);
        if (info->alias != NULL) {
            add_json_string(line, info->alias);
        } else {
            text_add(line, "null");
        }
        text_add(line, ",\"direction\":");
        if (direction != NULL) {
            text_printf(line, "\"%s\"", direction);
        } else {
            text_add(line, "null");
        }
        text_printf(line, ",\"level\":%u}", info->level);
        return;
    }
    text_printf(line, "\tline %2u:\t%s\t", info->line, name);
    if (info->alias != NULL) {
        text_add_char(line, '"');
        text_add(line, info->alias);
        text_add_char(line, '"');
    } else {
        text_add(line, "unnamed");
    }
    text_printf(line, "\t%s\tlevel=%u", direction != NULL ? direction : "unknown", info->level);
}
