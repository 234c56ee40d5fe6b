#include "lib/regular_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/reasons.h"
#include "fx2control.h"

static const char* KindOf(mode_t mode) {
    return S_ISFIFO(mode)  ? "not a regular file but a FIFO"
           : S_ISCHR(mode) ? "not a regular file but a device"
           : S_ISBLK(mode) ? "not a regular file but a device"
           : S_ISDIR(mode) ? "not a regular file but a folder"
                           : "not a regular file";
}

/* A file the system would not let be read: the failure, said, with the system's errno kept in
 * *system_error for the caller. */
static int SystemRefused(const char* what, const char* shown, int why, int* system_error) {
    *system_error = why;
    return core_fail(FX2_ERROR_INVALID_ARGUMENT, "cannot read %s %s: %s", what, shown,
                     strerror(why));
}

int lib_read_regular_file(const char* path, const char* what, const char* shown,
                          bool may_be_missing, size_t largest, const char* too_large, char** text,
                          size_t* length, int* system_error) {
    *text = NULL;
    *length = 0;
    *system_error = 0;
    const int file = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file < 0) {
        if (may_be_missing && errno == ENOENT) {
            return FX2_OK;
        }
        return SystemRefused(what, shown, errno, system_error);
    }
    struct stat status;
    if (fstat(file, &status) != 0) {
        const int why = errno;
        close(file);
        return SystemRefused(what, shown, why, system_error);
    }
    if (!S_ISREG(status.st_mode)) {
        close(file);
        return core_fail(FX2_ERROR_INVALID_ARGUMENT, "cannot read %s %s: %s", what, shown,
                         KindOf(status.st_mode));
    }
    char* read_so_far = malloc(largest + 1);
    if (read_so_far == NULL) {
        close(file);
        return core_fail(FX2_ERROR_NO_RESOURCES, "out of memory for %s", what);
    }
    size_t got = 0;
    for (;;) {
        const ssize_t more = read(file, read_so_far + got, largest + 1 - got);
        if (more < 0 && errno == EINTR) {
            continue;
        }
        if (more < 0) {
            const int why = errno;
            free(read_so_far);
            close(file);
            return SystemRefused(what, shown, why, system_error);
        }
        got += (size_t)more;
        if (more == 0 || got > largest) {
            break;
        }
    }
    close(file);
    if (got > largest) {
        free(read_so_far);
        const bool mebibytes = largest % (1024 * 1024) == 0;
        return core_fail(FX2_ERROR_INVALID_ARGUMENT, "cannot read %s %s: larger than %zu %s: %s",
                         what, shown, largest / (mebibytes ? 1024 * 1024 : 1024),
                         mebibytes ? "MiB" : "KiB", too_large);
    }
    read_so_far[got] = '\0';
    *text = read_so_far;
    *length = got;
    return FX2_OK;
}
