/* The handles the library gives out for what it keeps open (boards, monitors): never an address,
 * but a slot of a table and the slot's generation, so that a handle used after its close, or a
 * pointer that never was a handle, is told apart from an open one instead of reaching freed
 * memory. Each slot has a lock of its own: what is behind one handle never waits for another's.
 *
 * Finding an open handle takes no lock of the table's, only its slot's; slots are never freed,
 * so a stale handle's slot can always be looked at. */
#ifndef FX2_LIB_HANDLE_TABLE_H
#define FX2_LIB_HANDLE_TABLE_H

#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>

/* 256 slots to a chunk, 4096 chunks: a million things open at once. */
#define LIB_CHUNK_SLOTS 256u
#define LIB_MAX_CHUNKS 4096u

struct lib_slot {
    pthread_mutex_t lock;
    /* Odd while something is kept in the slot; each keeping and each letting go counts one up. */
    atomic_uint_least32_t generation;
    /* Callers waiting for the lock just now: one who holds it again and again (a monitor reading
     * without a pause) lets them in only when there are some. */
    atomic_uint waiting;
    void* object;
    uint32_t next_free;
};

struct lib_handles {
    /* For keeping and letting go, never for finding. */
    pthread_mutex_t lock;
    _Atomic(struct lib_slot*) chunks[LIB_MAX_CHUNKS];
    uint32_t slots;      /* in the chunks made so far */
    uint32_t first_free; /* a slot index + 1; 0: none free */
};

#define LIB_HANDLES_INITIALIZER \
    { .lock = PTHREAD_MUTEX_INITIALIZER }

/* Why a handle found nothing. */
enum lib_lookup {
    LIB_NOT_OPEN,        /* let go before the call, or never given out */
    LIB_CLOSED_MEANWHILE /* let go while the call waited for its slot */
};

/* Keeps object and returns its handle, or 0 when no slot could be had (no memory, or a million
 * handles open). */
uintptr_t lib_keep(struct lib_handles* table, void* object);

/* The object behind handle with its slot locked, or NULL with *why set. Unlock it with
 * lib_unlock. */
void* lib_lock(struct lib_handles* table, uintptr_t handle, struct lib_slot** slot,
               enum lib_lookup* why);
void lib_unlock(struct lib_slot* slot);

/* Whether a call waits for the lock of the slot handle names, at this moment. */
int lib_someone_waits(struct lib_handles* table, uintptr_t handle);

/* Takes the object behind handle out of the table, after whoever has its slot locked is done,
 * and returns it; NULL when handle is not open. The handle finds nothing from now on. */
void* lib_let_go(struct lib_handles* table, uintptr_t handle);

#endif
