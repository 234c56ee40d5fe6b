/* The module's exceptions, and the one way a failed library call becomes one. */
#ifndef FX2CONTROL_PYTHON_ERRORS_H
#define FX2CONTROL_PYTHON_ERRORS_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* Makes Error and its subclasses and adds them to the module. 0, or -1 with an exception set. */
int AddExceptions(PyObject* module);

/* Raises what code says for the call that just failed on this thread, with the library's sentence
 * for it (fx2_last_reason, which is the thread's own, so taking it after the GIL came back is
 * fine as long as no other library call came between). Returns NULL, for return statements. */
PyObject* RaiseFailure(int code);

/* Raises what fx2_line_names_load's failure says: for a file the system would not let be read
 * (system_error, its errno) the OSError that errno names (FileNotFoundError, PermissionError,
 * ...) with path as its filename, else as RaiseFailure. Returns NULL. */
PyObject* RaiseNamesFailure(int code, int system_error, PyObject* path);

#endif
