#include "cli/progress_line.h"

#include <stdio.h>
#include <unistd.h>

#include "cli/text_buffer.h"

void progress_start(struct progress_line* progress) {
    *progress = (struct progress_line){.shown = isatty(STDERR_FILENO) == 1};
}

void progress_tell(const char* doing, size_t done, size_t total, void* user_data) {
    struct progress_line* progress = user_data;
    if (!progress->shown) {
        return;
    }
    struct text_buffer line = {0};
    text_printf(&line, "\r%s: %zu of %zu bytes", doing, done, total);
    /* Spaces over what a longer line before it showed. */
    const size_t shown = line.length - 1;
    for (size_t i = shown; i < progress->length; ++i) {
        text_add_char(&line, ' ');
    }
    progress->length = shown;
    progress->open = done < total;
    if (!progress->open) {
        text_add_char(&line, '\n');
        progress->length = 0;
    }
    fwrite(line.data, 1, line.length, stderr);
    fflush(stderr);
    text_free(&line);
}

void progress_end(struct progress_line* progress) {
    if (progress->open) {
        fputc('\n', stderr);
        fflush(stderr);
        progress->open = false;
        progress->length = 0;
    }
}
