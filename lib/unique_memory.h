/* Memory for what the library hands out by address (the board lists), at an address that no
 * earlier one had: a caller's pointer to a list freed already can then never be taken for a newer
 * list, and memory once freed is not readable any more. */
#ifndef FX2_LIB_UNIQUE_MEMORY_H
#define FX2_LIB_UNIQUE_MEMORY_H

#include <stdbool.h>
#include <stddef.h>

/* size bytes, zeroed, at an address never given out before in this process; NULL when there is
 * no memory or address space for it. */
void* lib_unique_alloc(size_t size);

/* Gives back what lib_unique_alloc gave at address and returns true; false, and nothing happens,
 * for any other address (one given back already among them). */
bool lib_unique_free(void* address);

#endif
