/* Names of lines for a setup: a small file a person writes, "relay1 = B0", read once and looked
 * up by name. The file comes from outside: it may be anything but what it should be (a FIFO that
 * never ends, a device, bytes a terminal would act on), and nothing of it reaches a reason raw. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/reasons.h"
#include "fx2control.h"
#include "lib/lines.h"
#include "lib/regular_file.h"

/* More than any list of forty lines' names needs: a file larger than this is not one. */
#define LARGEST_FILE (1u << 20)
#define BYTE_ORDER_MARK "\xEF\xBB\xBF"

struct defined {
    char* name;
    size_t length;
    unsigned line;
    unsigned at; /* the line of the file that defined it */
};

struct fx2_line_names {
    /* The file the names came from, cleaned for the reasons; NULL when there was none. */
    char* source;
    struct defined* names;
    size_t count;
    size_t capacity;
    /* Open addressing: each an index into names + 1, 0 for none; a power of two long. */
    size_t* buckets;
    size_t bucket_count;
};

static size_t Hash(const char* text, size_t length) {
    size_t hash = 14695981039346656037u;
    for (size_t i = 0; i < length; ++i) {
        hash = (hash ^ (unsigned char)text[i]) * 1099511628211u;
    }
    return hash;
}

static const struct defined* Find(const struct fx2_line_names* names, const char* name,
                                  size_t length) {
    if (names->bucket_count == 0) {
        return NULL;
    }
    for (size_t at = Hash(name, length) & (names->bucket_count - 1);;
         at = (at + 1) & (names->bucket_count - 1)) {
        const size_t entry = names->buckets[at];
        if (entry == 0) {
            return NULL;
        }
        const struct defined* defined = &names->names[entry - 1];
        if (defined->length == length && memcmp(defined->name, name, length) == 0) {
            return defined;
        }
    }
}

static void Place(struct fx2_line_names* names, size_t entry) {
    const struct defined* defined = &names->names[entry];
    size_t at = Hash(defined->name, defined->length) & (names->bucket_count - 1);
    while (names->buckets[at] != 0) {
        at = (at + 1) & (names->bucket_count - 1);
    }
    names->buckets[at] = entry + 1;
}

/* Room for one more name; false when there is no memory for it. */
static bool Grow(struct fx2_line_names* names) {
    if (names->count == names->capacity) {
        const size_t capacity = names->capacity == 0 ? 16 : names->capacity * 2;
        struct defined* grown = realloc(names->names, capacity * sizeof *grown);
        if (grown == NULL) {
            return false;
        }
        names->names = grown;
        names->capacity = capacity;
    }
    /* Kept at most half full. */
    if ((names->count + 1) * 2 > names->bucket_count) {
        const size_t count = names->bucket_count == 0 ? 32 : names->bucket_count * 2;
        size_t* buckets = calloc(count, sizeof *buckets);
        if (buckets == NULL) {
            return false;
        }
        free(names->buckets);
        names->buckets = buckets;
        names->bucket_count = count;
        for (size_t i = 0; i < names->count; ++i) {
            Place(names, i);
        }
    }
    return true;
}

static bool Add(struct fx2_line_names* names, const char* name, size_t length, unsigned line,
                unsigned at) {
    if (!Grow(names)) {
        return false;
    }
    char* copy = strndup(name, length);
    if (copy == NULL) {
        return false;
    }
    names->names[names->count] = (struct defined){copy, length, line, at};
    Place(names, names->count++);
    return true;
}

static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

static void Trim(const char** text, size_t* length) {
    while (*length > 0 && IsBlank(**text)) {
        ++*text;
        --*length;
    }
    while (*length > 0 && IsBlank((*text)[*length - 1])) {
        --*length;
    }
}

static bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

/* A failure of the file's line at, with the reason after "PATH:N: ". */
struct at_line {
    const char* path;
    unsigned at;
};

static int Bad(struct at_line where, const char* format, const char* first, const char* second) {
    char reason[CORE_REASON_SIZE];
    snprintf(reason, sizeof reason, format, first, second);
    return core_fail(FX2_ERROR_INVALID_ARGUMENT, "%s:%u: %s", where.path, where.at, reason);
}

static int CheckName(struct at_line where, const char* name, size_t length) {
    char quoted[CORE_QUOTE_SIZE];
    unsigned unused = 0;
    if (length == 0) {
        return Bad(where, "no NAME before '='%s%s", "", "");
    }
    core_clean_text(quoted, sizeof quoted, name, length);
    if (lib_parse_line(name, length, &unused)) {
        return Bad(where, "'%s' is a line itself: give the line another name%s", quoted, "");
    }
    bool well_formed = !(name[0] >= '0' && name[0] <= '9');
    for (size_t i = 0; i < length; ++i) {
        well_formed = well_formed && IsNameCharacter(name[i]);
    }
    if (!well_formed) {
        return Bad(where,
                   "bad NAME '%s': letters, digits, '_' and '-', not starting with a digit%s",
                   quoted, "");
    }
    return FX2_OK;
}

/* One line of the file into names. */
static int TakeLine(struct at_line where, const char* text, size_t length,
                    struct fx2_line_names* names) {
    const char* comment = memchr(text, '#', length);
    if (comment != NULL) {
        length = (size_t)(comment - text);
    }
    Trim(&text, &length);
    if (length == 0) {
        return FX2_OK;
    }
    const char* equals = memchr(text, '=', length);
    if (equals == NULL) {
        return Bad(where, "expected NAME = LINE, such as relay1 = B0%s%s", "", "");
    }
    const char* name = text;
    size_t name_length = (size_t)(equals - text);
    const char* line_text = equals + 1;
    size_t line_length = length - name_length - 1;
    Trim(&name, &name_length);
    Trim(&line_text, &line_length);
    const int bad = CheckName(where, name, name_length);
    if (bad != FX2_OK) {
        return bad;
    }
    char quoted_name[CORE_QUOTE_SIZE];
    core_clean_text(quoted_name, sizeof quoted_name, name, name_length);
    unsigned line = 0;
    if (!lib_parse_line(line_text, line_length, &line)) {
        char quoted_line[CORE_QUOTE_SIZE];
        return Bad(where, "bad LINE '%s' for %s: expected " LIB_LINE_FORM,
                   core_clean_text(quoted_line, sizeof quoted_line, line_text, line_length),
                   quoted_name);
    }
    const struct defined* defined = Find(names, name, name_length);
    if (defined != NULL) {
        char on[16];
        snprintf(on, sizeof on, "%u", defined->at);
        return Bad(where, "'%s' is named already, on line %s", quoted_name, on);
    }
    if (!Add(names, name, name_length, line, where.at)) {
        return core_fail(FX2_ERROR_NO_RESOURCES, "out of memory for the line names");
    }
    return FX2_OK;
}

/* The default file: $XDG_CONFIG_HOME/fx2-control/lines.conf, else under ~/.config; NULL where
 * neither says where configuration lives. To be freed. */
static char* DefaultPath(void) {
    const char* config_home = getenv("XDG_CONFIG_HOME");
    char* path = NULL;
    /* A relative value is to be ignored, as if it were not set. */
    if (config_home != NULL && config_home[0] == '/') {
        return asprintf(&path, "%s/fx2-control/lines.conf", config_home) < 0 ? NULL : path;
    }
    const char* home = getenv("HOME");
    if (home != NULL && home[0] != '\0') {
        return asprintf(&path, "%s/.config/fx2-control/lines.conf", home) < 0 ? NULL : path;
    }
    return NULL;
}

static int Load(const char* path, bool may_be_missing, struct fx2_line_names* names,
                int* system_error) {
    char shown[LIB_PATH_QUOTE_SIZE];
    core_clean_text(shown, sizeof shown, path, strlen(path));
    char* text = NULL;
    size_t length = 0;
    const int read =
        lib_read_regular_file(path, "the line names", shown, may_be_missing, LARGEST_FILE,
                              "no file of line names", &text, &length, system_error);
    if (read != FX2_OK || text == NULL) {
        return read;
    }
    names->source = strdup(shown);
    if (names->source == NULL) {
        free(text);
        return core_fail(FX2_ERROR_NO_RESOURCES, "out of memory for the line names");
    }
    size_t start = length >= 3 && memcmp(text, BYTE_ORDER_MARK, 3) == 0 ? 3 : 0;
    int code = FX2_OK;
    for (unsigned at = 1; code == FX2_OK && start < length; ++at) {
        const char* newline = memchr(text + start, '\n', length - start);
        const size_t end = newline != NULL ? (size_t)(newline - text) : length;
        code = TakeLine((struct at_line){shown, at}, text + start, end - start, names);
        start = end + 1;
    }
    free(text);
    return code;
}

void fx2_line_names_free(fx2_line_names* names) {
    if (names == NULL) {
        return;
    }
    for (size_t i = 0; i < names->count; ++i) {
        free(names->names[i].name);
    }
    free(names->names);
    free(names->buckets);
    free(names->source);
    free(names);
}

int fx2_line_names_load(const char* path, fx2_line_names** names) {
    if (names == NULL) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT, "fx2_line_names_load got NULL for the names");
    }
    *names = NULL;
    struct fx2_line_names* loaded = calloc(1, sizeof *loaded);
    char* file = path != NULL ? strdup(path) : DefaultPath();
    if (loaded == NULL || (path != NULL && file == NULL)) {
        free(loaded);
        free(file);
        return core_fail(FX2_ERROR_NO_RESOURCES, "out of memory for the line names");
    }
    int system_error = 0;
    const int code = file != NULL ? Load(file, path == NULL, loaded, &system_error) : FX2_OK;
    free(file);
    if (code != FX2_OK) {
        fx2_line_names_free(loaded);
        /* Last, so that nothing on the way back changes it. */
        errno = system_error;
        return code;
    }
    *names = loaded;
    return FX2_OK;
}

int fx2_line_find(const fx2_line_names* names, const char* name, unsigned int* line) {
    if (name != NULL && line != NULL) {
        const size_t length = strlen(name);
        if (lib_parse_line(name, length, line)) {
            return FX2_OK;
        }
        const struct defined* found = names != NULL ? Find(names, name, length) : NULL;
        if (found != NULL) {
            *line = found->line;
            return FX2_OK;
        }
    }
    if (names != NULL && names->source != NULL) {
        return core_fail(FX2_ERROR_INVALID_ARGUMENT, "expected " LIB_LINE_FORM " or a name of %s",
                         names->source);
    }
    return core_fail(FX2_ERROR_INVALID_ARGUMENT, "expected " LIB_LINE_FORM);
}

const char* fx2_line_alias(const fx2_line_names* names, unsigned int line, size_t nth) {
    size_t seen = 0;
    for (size_t i = 0; names != NULL && i < names->count; ++i) {
        if (names->names[i].line == line && seen++ == nth) {
            return names->names[i].name;
        }
    }
    return NULL;
}
