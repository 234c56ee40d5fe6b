/*
 * Gives out number handles for objects and finds the objects again, so that a stale or made-up
 * handle is refused without following it as a pointer. Slots come in chunks that stay in place
 * once made, and each slot has a lock, a count of waiting threads and a generation that is odd
 * while it holds an object. lib_keep fills a slot, lib_lock and lib_unlock bracket each use of the
 * object, and lib_let_go empties the slot for reuse. The table's lock guards the free list alone,
 * and it is not held together with a slot's lock inside these functions.
 */
#include "lib/handle_table.h"

#include <errno.h>
#include <stdbool.h>
#include <stdlib.h>

/* A handle: the slot's index and generation, above four clear bits, so that it is never NULL
 * and looks aligned as a pointer would. */
#define INDEX_BITS 20u
#define INDEX_MASK ((1u << INDEX_BITS) - 1u)
#define LOW_BITS 4u
/* With 64-bit pointers this is 40, so the mask below keeps all 32 bits of a generation; with
   32-bit pointers it is 8, and only the low 8 bits are kept and compared. */
#define GENERATION_BITS (sizeof(uintptr_t) * 8u - INDEX_BITS - LOW_BITS)
#define GENERATION_MASK \
    (GENERATION_BITS >= 32u ? UINT32_MAX : (uint32_t)((UINT32_C(1) << GENERATION_BITS) - 1u))

_Static_assert((uint64_t)LIB_CHUNK_SLOTS* LIB_MAX_CHUNKS <= (UINT64_C(1) << INDEX_BITS),
               "every slot has an index");

/* Index 5 with generation 3 gives (3 << 20 | 5) << 4, which is 0x3000050. A generation given out
   is odd, so even index 0 yields a handle other than 0. */
static uintptr_t HandleOf(uint32_t index, uint32_t generation) {
    return ((uintptr_t)(generation & GENERATION_MASK) << INDEX_BITS | index) << LOW_BITS;
}

/* The slot a handle names, or NULL for one no slot was made for. */
static struct lib_slot* SlotOf(struct lib_handles* table, uintptr_t handle, uint32_t* generation) {
    const uint32_t index = (uint32_t)(handle >> LOW_BITS) & INDEX_MASK;
    *generation = (uint32_t)(handle >> (LOW_BITS + INDEX_BITS)) & GENERATION_MASK;
    /* INDEX_BITS can express more slots than the table may have, so the chunk number is checked
       before it is used on the array. */
    if ((handle & ((1u << LOW_BITS) - 1u)) != 0 || index / LIB_CHUNK_SLOTS >= LIB_MAX_CHUNKS) {
        return NULL;
    }
    /* Pairs with the release store in FreeSlot: a thread that sees the chunk also sees its locks
       and links set up. */
    struct lib_slot* chunk =
        atomic_load_explicit(&table->chunks[index / LIB_CHUNK_SLOTS], memory_order_acquire);
    return chunk != NULL ? &chunk[index % LIB_CHUNK_SLOTS] : NULL;
}

/* True only while the slot is in use and still in the generation the handle was made for. An even
   generation means a free slot, whatever the handle says. */
static bool Holds(struct lib_slot* slot, uint32_t generation, memory_order order) {
    const uint32_t now = (uint32_t)atomic_load_explicit(&slot->generation, order);
    return (now & 1u) == 1u && (now & GENERATION_MASK) == generation;
}

/* For indexes FreeSlot has already handed out or linked, so the chunk is known to exist. */
static struct lib_slot* Slot(struct lib_handles* table, uint32_t index) {
    return &atomic_load_explicit(&table->chunks[index / LIB_CHUNK_SLOTS],
                                 memory_order_relaxed)[index % LIB_CHUNK_SLOTS];
}

/* A free slot's index, making a chunk of them if none is left; called with the table locked. */
static bool FreeSlot(struct lib_handles* table, uint32_t* index) {
    /* Links are stored as index + 1, so that 0 can mean none. In the first chunk slot 0 stores 2,
       which leads to index 1, and first_free starts at 1, which is index 0. */
    if (table->first_free == 0) {
        if (table->slots / LIB_CHUNK_SLOTS >= LIB_MAX_CHUNKS) {
            return false;
        }
        struct lib_slot* chunk = calloc(LIB_CHUNK_SLOTS, sizeof *chunk);
        if (chunk == NULL) {
            return false;
        }
        for (uint32_t i = 0; i < LIB_CHUNK_SLOTS; ++i) {
            pthread_mutex_init(&chunk[i].lock, NULL);
            /* Each slot of the chunk leads to the next, the last to none. */
            chunk[i].next_free = i + 1 < LIB_CHUNK_SLOTS ? table->slots + i + 2 : 0;
        }
        atomic_store_explicit(&table->chunks[table->slots / LIB_CHUNK_SLOTS], chunk,
                              memory_order_release);
        table->first_free = table->slots + 1;
        table->slots += LIB_CHUNK_SLOTS;
    }
    *index = table->first_free - 1;
    table->first_free = Slot(table, *index)->next_free;
    return true;
}

/* Returns 0 if no slot can be had; the object then stays with the caller. */
uintptr_t lib_keep(struct lib_handles* table, void* object) {
    pthread_mutex_lock(&table->lock);
    uint32_t index = 0;
    if (!FreeSlot(table, &index)) {
        pthread_mutex_unlock(&table->lock);
        return 0;
    }
    pthread_mutex_unlock(&table->lock);
    struct lib_slot* slot = Slot(table, index);
    pthread_mutex_lock(&slot->lock);
    slot->object = object;
    /* Turns the generation from even to odd, which makes the handle valid. It comes after the
       object is stored, both under the slot's lock. */
    const uint32_t generation =
        (uint32_t)atomic_fetch_add_explicit(&slot->generation, 1, memory_order_release) + 1u;
    pthread_mutex_unlock(&slot->lock);
    return HandleOf(index, generation);
}

void* lib_lock(struct lib_handles* table, uintptr_t handle, struct lib_slot** found,
               enum lib_lookup* why) {
    uint32_t generation = 0;
    struct lib_slot* slot = SlotOf(table, handle, &generation);
    /* Checked before waiting, so that a handle closed long ago is turned away at once and does not
       queue behind the slot's present user. */
    if (slot == NULL || !Holds(slot, generation, memory_order_acquire)) {
        *why = LIB_NOT_OPEN;
        return NULL;
    }
    /* Only a thread that really has to wait is counted, which is what lib_someone_waits reports to
       the thread holding the lock. */
    if (pthread_mutex_trylock(&slot->lock) == EBUSY) {
        atomic_fetch_add_explicit(&slot->waiting, 1, memory_order_relaxed);
        pthread_mutex_lock(&slot->lock);
        atomic_fetch_sub_explicit(&slot->waiting, 1, memory_order_relaxed);
    }
    /* The object may have been let go during the wait, so the handle is checked again under the
       lock. On success the lock stays held, and the caller gives it back through lib_unlock with
       *found. */
    if (!Holds(slot, generation, memory_order_relaxed)) {
        pthread_mutex_unlock(&slot->lock);
        *why = LIB_CLOSED_MEANWHILE;
        return NULL;
    }
    *found = slot;
    return slot->object;
}

void lib_unlock(struct lib_slot* slot) { pthread_mutex_unlock(&slot->lock); }

int lib_someone_waits(struct lib_handles* table, uintptr_t handle) {
    uint32_t generation = 0;
    struct lib_slot* slot = SlotOf(table, handle, &generation);
    /* A momentary count, read without the lock; it may have changed by the time the caller acts on
       it. */
    return slot != NULL && atomic_load_explicit(&slot->waiting, memory_order_relaxed) > 0;
}

void* lib_let_go(struct lib_handles* table, uintptr_t handle) {
    uint32_t generation = 0;
    struct lib_slot* slot = SlotOf(table, handle, &generation);
    if (slot == NULL) {
        return NULL;
    }
    /* Waits until a current user unlocks the slot, so a thread must not call this while it still
       holds the slot from lib_lock. */
    pthread_mutex_lock(&slot->lock);
    /* A second call with the same handle ends here with NULL, so only one caller gets the object
       back to dispose of it. */
    if (!Holds(slot, generation, memory_order_relaxed)) {
        pthread_mutex_unlock(&slot->lock);
        return NULL;
    }
    void* const object = slot->object;
    slot->object = NULL;
    /* From odd to even: after generation 1 comes 2, and the next lib_keep makes it 3, so old
       handles with 1 no longer match. Threads waiting in lib_lock then find the handle closed. */
    atomic_fetch_add_explicit(&slot->generation, 1, memory_order_release);
    pthread_mutex_unlock(&slot->lock);
    pthread_mutex_lock(&table->lock);
    const uint32_t index = (uint32_t)(handle >> LOW_BITS) & INDEX_MASK;
    /* The slot joins the free list only after it has been emptied, so lib_keep cannot take one
       that still holds an object. It goes in front and is the next to be reused. */
    slot->next_free = table->first_free;
    table->first_free = index + 1;
    pthread_mutex_unlock(&table->lock);
    return object;
}
