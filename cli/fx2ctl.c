#include "cli/fx2ctl.h"

#include <fx2control.h>
#include <stdio.h>

#include "cli/arguments.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/invocation.h"
#include "cli/line_output.h"

static int Run(const struct invocation* invocation) {
    struct text_buffer text = {0};
    int status = EXIT_USAGE;
    switch (invocation->command) {
        case COMMAND_HELP:
            add_fx2ctl_help(&text);
            status = write_line(stdout, text_of(&text)) ? EXIT_DONE : EXIT_FAILED;
            break;
        case COMMAND_VERSION:
            text_add(&text, "fx2ctl ");
            text_add(&text, fx2_version());
            status = write_line(stdout, text_of(&text)) ? EXIT_DONE : EXIT_FAILED;
            break;
        case COMMAND_LIST:
            status = run_list(invocation);
            break;
        case COMMAND_MODE:
            status = run_mode(invocation);
            break;
        case COMMAND_WRITE:
            status = run_write(invocation);
            break;
        case COMMAND_READ:
            status = run_read(invocation);
            break;
        case COMMAND_WATCH:
            status = run_watch(invocation);
            break;
        case COMMAND_GET:
            status = run_get(invocation);
            break;
        case COMMAND_SET:
            status = run_set(invocation);
            break;
        case COMMAND_TOGGLE:
            status = run_toggle(invocation);
            break;
        case COMMAND_MON:
            status = run_mon(invocation);
            break;
        case COMMAND_DIRECTION:
            status = run_direction(invocation);
            break;
        case COMMAND_INFO:
            status = run_info(invocation);
            break;
        case COMMAND_EEPROM:
            status = run_eeprom(invocation);
            break;
    }
    text_free(&text);
    return status;
}

int fx2ctl_run(int argc, char* const* argv, const char* board_variable) {
    say_library_lines();
    struct invocation invocation;
    struct text_buffer error = {0};
    int status = EXIT_USAGE;
    if (parse_arguments(argc, argv, board_variable, &invocation, &error)) {
        status = Run(&invocation);
    } else {
        /* One line naming the argument, so that a script's log shows what was wrong at a
         * glance, and where to learn more. */
        say_failure(text_of(&error));
        say_plain("Try 'fx2ctl --help'.");
    }
    invocation_free(&invocation);
    text_free(&error);
    return status;
}
