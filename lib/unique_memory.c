#include "lib/unique_memory.h"

#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

/* Address space is taken 16 MiB at a time, costing nothing until used; what was handed out stays
 * taken (without memory behind it) once given back, so that nothing else lands there either. */
#define RESERVATION (16u << 20)

struct handed_out {
    void* address;
    size_t size;
};

static pthread_mutex_t memory_lock = PTHREAD_MUTEX_INITIALIZER;
static char* next_free; /* in the current reservation */
static size_t left;     /* of it */
static struct handed_out* live;
static size_t live_count;
static size_t live_capacity;

static size_t PageRounded(size_t size) {
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    return (size + page - 1) / page * page;
}

static void* Reserve(size_t size) {
    void* taken = mmap(NULL, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return taken == MAP_FAILED ? NULL : taken;
}

static bool Remember(void* address, size_t size) {
    if (live_count == live_capacity) {
        const size_t capacity = live_capacity == 0 ? 8 : live_capacity * 2;
        struct handed_out* grown = realloc(live, capacity * sizeof *grown);
        if (grown == NULL) {
            return false;
        }
        live = grown;
        live_capacity = capacity;
    }
    live[live_count++] = (struct handed_out){address, size};
    return true;
}

void* lib_unique_alloc(size_t size) {
    const size_t rounded = PageRounded(size == 0 ? 1 : size);
    pthread_mutex_lock(&memory_lock);
    if (rounded > left) {
        const size_t reserved = rounded > RESERVATION ? rounded : RESERVATION;
        char* fresh = Reserve(reserved);
        if (fresh == NULL) {
            pthread_mutex_unlock(&memory_lock);
            return NULL;
        }
        next_free = fresh;
        left = reserved;
    }
    char* const address = next_free;
    if (mprotect(address, rounded, PROT_READ | PROT_WRITE) != 0 || !Remember(address, rounded)) {
        pthread_mutex_unlock(&memory_lock);
        return NULL;
    }
    next_free += rounded;
    left -= rounded;
    pthread_mutex_unlock(&memory_lock);
    return address;
}

bool lib_unique_free(void* address) {
    pthread_mutex_lock(&memory_lock);
    for (size_t i = 0; i < live_count; ++i) {
        if (live[i].address == address) {
            /* The pages go back to the system; the addresses stay taken. */
            mmap(address, live[i].size, PROT_NONE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
            live[i] = live[--live_count];
            if (live_count == 0) {
                /* Nothing handed out: a program that unloads the library leaves nothing behind. */
                free(live);
                live = NULL;
                live_capacity = 0;
            }
            pthread_mutex_unlock(&memory_lock);
            return true;
        }
    }
    pthread_mutex_unlock(&memory_lock);
    return false;
}
