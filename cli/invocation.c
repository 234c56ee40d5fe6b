#include "cli/invocation.h"

#include <stdlib.h>

void invocation_init(struct invocation* invocation) {
    *invocation = (struct invocation){
        .command = COMMAND_HELP,
        .send_mode = true,
        .mode_first = WINDOW_MODE_WORD,
        .mode_word = WINDOW_MODE_WORD,
        .interval_ms = 100,
        .edges = FX2_EDGES_BOTH,
        .period_ns = 10000000,
        .edge_clock = EDGE_CLOCK_MONOTONIC,
    };
}

void invocation_free(struct invocation* invocation) {
    for (size_t i = 0; i < invocation->line_count; ++i) {
        free(invocation->lines[i].name);
    }
    free(invocation->lines);
    free(invocation->levels);
    free(invocation->directions);
    fx2_line_names_free(invocation->names);
    free(invocation->ports);
    free(invocation->writes);
    free(invocation->board_said_as);
    invocation_init(invocation);
}
