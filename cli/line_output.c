#include "cli/line_output.h"

#include <errno.h>
#include <fx2control.h>
#include <string.h>

#include "cli/terminal_text.h"
#include "cli/text_buffer.h"

bool write_line(FILE* stream, const char* line) {
    if (fputs(line, stream) != EOF && fputc('\n', stream) != EOF && fflush(stream) == 0) {
        return true;
    }
    struct text_buffer failure = {0};
    text_add(&failure, "cannot write the output: ");
    text_add(&failure, strerror(errno));
    say_failure(text_of(&failure));
    text_free(&failure);
    return false;
}

static void SayLine(const char* name, const char* line) {
    struct text_buffer whole = {0};
    text_add(&whole, name);
    add_for_the_terminal(&whole, line, strlen(line));
    text_add_char(&whole, '\n');
    fwrite(whole.data, 1, whole.length, stderr);
    fflush(stderr);
    text_free(&whole);
}

void say_failure(const char* what) { SayLine("fx2ctl: ", what); }

void say_plain(const char* line) { SayLine("", line); }

static void SayReason(const char* line, void* unused) {
    (void)unused;
    SayLine("fx2-control: ", line);
}

void say_library_lines(void) { fx2_set_log_handler(SayReason, NULL); }

void say_library_reason(void) { SayReason(fx2_last_reason(), NULL); }

void say_call_failure(const char* what, int code) {
    if (code != FX2_ERROR_REFUSED) {
        say_failure(what);
        return;
    }
    struct text_buffer line = {0};
    text_add(&line, what);
    text_add(&line, ": the board refused it");
    say_failure(text_of(&line));
    text_free(&line);
}
