#include "cli/eeprom_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static bool Failed(struct text_buffer* error, const char* doing, const char* path,
                   const char* why) {
    text_printf(error, "cannot %s ", doing);
    text_add_quoted(error, path);
    text_add(error, ": ");
    text_add(error, why);
    return false;
}

bool read_eeprom_file(const char* path, struct file_bytes* file, struct text_buffer* error) {
    *file = (struct file_bytes){0};
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return Failed(error, "read", path, strerror(errno));
    }
    struct stat status;
    const char* refused = fstat(fd, &status) != 0    ? strerror(errno)
                          : S_ISDIR(status.st_mode)  ? "it is a folder"
                          : !S_ISREG(status.st_mode) ? "it is not a regular file"
                                                     : NULL;
    if (refused != NULL) {
        close(fd);
        return Failed(error, "read", path, refused);
    }
    unsigned char* bytes = malloc(EEPROM_LARGEST_PART + 1);
    if (bytes == NULL) {
        close(fd);
        return Failed(error, "read", path, "out of memory");
    }
    size_t got = 0;
    while (got <= EEPROM_LARGEST_PART) {
        const ssize_t more = read(fd, bytes + got, EEPROM_LARGEST_PART + 1 - got);
        if (more < 0 && errno == EINTR) {
            continue;
        }
        if (more <= 0) {
            if (more < 0) {
                const int why = errno;
                free(bytes);
                close(fd);
                return Failed(error, "read", path, strerror(why));
            }
            break;
        }
        got += (size_t)more;
    }
    close(fd);
    if (got > EEPROM_LARGEST_PART) {
        free(bytes);
        return Failed(error, "read", path, "larger than any EEPROM the chip boots from (64 KiB)");
    }
    *file = (struct file_bytes){bytes, got};
    return true;
}

void file_bytes_free(struct file_bytes* file) {
    free(file->bytes);
    *file = (struct file_bytes){0};
}

bool write_eeprom_file(const char* path, const unsigned char* bytes, size_t length,
                       struct text_buffer* error) {
    struct text_buffer temporary = {0};
    text_printf(&temporary, "%s.XXXXXX", path);
    const int fd = mkstemp(temporary.data);
    if (fd < 0) {
        const int why = errno;
        text_free(&temporary);
        return Failed(error, "write", path, strerror(why));
    }
    size_t written = 0;
    int why = 0;
    while (written < length) {
        const ssize_t more = write(fd, bytes + written, length - written);
        if (more < 0 && errno == EINTR) {
            continue;
        }
        if (more < 0) {
            why = errno;
            break;
        }
        written += (size_t)more;
    }
    /* Readable as a file a person made: mkstemp makes it for its owner alone. */
    const mode_t mask = umask(0);
    umask(mask);
    if (why == 0 && (fchmod(fd, 0666 & ~mask) != 0 || fsync(fd) != 0)) {
        why = errno;
    }
    if (close(fd) != 0 && why == 0) {
        why = errno;
    }
    if (why == 0 && rename(temporary.data, path) != 0) {
        why = errno;
    }
    if (why != 0) {
        unlink(temporary.data);
    }
    text_free(&temporary);
    return why == 0 || Failed(error, "write", path, strerror(why));
}
