/* A Board's lines, one pin at a time, and its monitors of edges: get, set, toggle, monitor. */
#ifndef FX2CONTROL_PYTHON_LINES_H
#define FX2CONTROL_PYTHON_LINES_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* Readies Edge and Monitor and adds them to the module. 0, or -1 with an exception set. */
int AddLineTypes(PyObject* module);

/* Board's methods, with their docstrings. */
PyObject* Board_get(PyObject* object, PyObject* const* args, Py_ssize_t count);
PyObject* Board_set(PyObject* object, PyObject* args, PyObject* keywords);
PyObject* Board_toggle(PyObject* object, PyObject* const* args, Py_ssize_t count);
PyObject* Board_monitor(PyObject* object, PyObject* const* args, Py_ssize_t count,
                        PyObject* keyword_names);
extern const char board_get_doc[];
extern const char board_set_doc[];
extern const char board_toggle_doc[];
extern const char board_monitor_doc[];

#endif
