/* Preloaded into an interpreter, fx2_line_names_load waits for the test before it loads: a names
 * file that takes as long as the test wants, to show what the interpreter's other threads do
 * meanwhile. FX2_HELD_LOAD_FDS names two descriptors, "ENTERED,RELEASE": the load writes a byte
 * to the first as it starts, then waits for a byte on the second. Without the variable it loads
 * at once. */
#include <dlfcn.h>
#include <fx2control.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

typedef int (*NamesLoad)(const char*, fx2_line_names**);

int fx2_line_names_load(const char* path, fx2_line_names** names) {
    const char* descriptors = getenv("FX2_HELD_LOAD_FDS");
    int entered = -1;
    int release = -1;
    if (descriptors != NULL && sscanf(descriptors, "%d,%d", &entered, &release) == 2) {
        char byte = 1;
        if (write(entered, &byte, 1) != 1 || read(release, &byte, 1) != 1) {
            return FX2_ERROR_IO;
        }
    }
    /* The library itself, loaded by the module: an extension's libraries are out of RTLD_NEXT's
     * reach, in the scope of the module alone. */
    void* library = dlopen("libfx2control.so.1", RTLD_LAZY | RTLD_NOLOAD);
    NamesLoad load = NULL;
    if (library != NULL) {
        /* POSIX's way to a function from dlsym, which ISO C does not let a cast make. */
        *(void**)&load = dlsym(library, "fx2_line_names_load");
        dlclose(library);
    }
    return load != NULL ? load(path, names) : FX2_ERROR_IO;
}
