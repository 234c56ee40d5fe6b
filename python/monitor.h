/* A Board's monitors of edges: Board.monitor(), and the Monitor and Edge it gives. */
#ifndef FX2CONTROL_PYTHON_MONITOR_H
#define FX2CONTROL_PYTHON_MONITOR_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* Readies Edge and Monitor and adds them to the module. 0, or -1 with an exception set. */
int AddMonitorTypes(PyObject* module);

PyObject* Board_monitor(PyObject* object, PyObject* const* args, Py_ssize_t count,
                        PyObject* keyword_names);
extern const char board_monitor_doc[];

#endif
