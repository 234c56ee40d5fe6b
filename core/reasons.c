#include "core/reasons.h"

#include <pthread.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/utf8.h"

/* Each thread's sentence, made at its first failure and freed when the thread ends. A key
 * rather than thread-local storage: it costs no thread that never fails, and the library then
 * needs nothing of the dynamic loader's. */
static pthread_once_t reason_key_made = PTHREAD_ONCE_INIT;
static pthread_key_t reason_key;

static void MakeReasonKey(void) { pthread_key_create(&reason_key, free); }

/* The thread's buffer for its sentence, NULL when there is no memory for one. */
static char* ThreadReason(bool make) {
    pthread_once(&reason_key_made, MakeReasonKey);
    char* reason = pthread_getspecific(reason_key);
    if (reason == NULL && make) {
        reason = calloc(1, CORE_REASON_SIZE);
        if (reason != NULL && pthread_setspecific(reason_key, reason) != 0) {
            free(reason);
            reason = NULL;
        }
    }
    return reason;
}

/* What a thread without memory for its sentence is told. */
static const char kNoRoom[] = "out of memory for the reason of a failure";

static const char* Format(const char* format, va_list arguments) {
    char* reason = ThreadReason(true);
    if (reason == NULL) {
        return kNoRoom;
    }
    vsnprintf(reason, CORE_REASON_SIZE, format, arguments);
    return reason;
}

/* Read only on a failure, so a mutex costs nothing on the requests that succeed. */
static pthread_mutex_t handler_mutex = PTHREAD_MUTEX_INITIALIZER;
static fx2_log_handler handler;
static void* handler_data;

static void Hand(const char* line) {
    pthread_mutex_lock(&handler_mutex);
    const fx2_log_handler current = handler;
    void* const data = handler_data;
    pthread_mutex_unlock(&handler_mutex);
    /* Outside the lock: a handler that sets another handler must not deadlock. */
    if (current != NULL) {
        current(line, data);
    }
}

int core_fail(int code, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Format(format, arguments);
    va_end(arguments);
    return code;
}

int core_fail_logged(int code, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const char* reason = Format(format, arguments);
    va_end(arguments);
    Hand(reason);
    return code;
}

void core_log(const char* format, ...) {
    char line[CORE_REASON_SIZE];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    Hand(line);
}

const char* core_last_reason(void) {
    const char* reason = ThreadReason(false);
    return reason != NULL ? reason : "";
}

void core_set_log_handler(fx2_log_handler replacement, void* user_data) {
    pthread_mutex_lock(&handler_mutex);
    handler = replacement;
    handler_data = user_data;
    pthread_mutex_unlock(&handler_mutex);
}

static bool ActsOnTheTerminal(uint32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x200E || code == 0x200F ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

/* How long the text is once cleaned. */
static size_t CleanedLength(const unsigned char* in, size_t length) {
    size_t total = 0;
    while (length > 0) {
        uint32_t code = 0;
        const size_t taken = core_decode_utf8(in, length, &code);
        const bool shown = taken != 0 && !ActsOnTheTerminal(code);
        total += shown ? taken : 1;
        in += taken == 0 ? 1 : taken;
        length -= taken == 0 ? 1 : taken;
    }
    return total;
}

char* core_clean_text(char* out, size_t size, const char* text, size_t length) {
    static const char kCut[] = "...";
    if (size == 0) {
        return out;
    }
    const unsigned char* in = (const unsigned char*)text;
    /* Room for the whole, or for as much as leaves room for the mark of the cut. */
    const bool cut = CleanedLength(in, length) + 1 > size;
    const size_t room = cut ? (size > sizeof kCut ? size - sizeof kCut : 0) : size - 1;
    size_t written = 0;
    while (length > 0) {
        uint32_t code = 0;
        size_t taken = core_decode_utf8(in, length, &code);
        const bool shown = taken != 0 && !ActsOnTheTerminal(code);
        const size_t width = shown ? taken : 1;
        if (written + width > room) {
            break;
        }
        if (shown) {
            memcpy(out + written, in, taken);
        } else {
            out[written] = '?';
            taken = taken == 0 ? 1 : taken;
        }
        written += width;
        in += taken;
        length -= taken;
    }
    if (cut && written + sizeof kCut <= size) {
        memcpy(out + written, kCut, sizeof kCut - 1);
        written += sizeof kCut - 1;
    }
    out[written] = '\0';
    return out;
}
