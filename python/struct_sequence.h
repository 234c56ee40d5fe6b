/* The module's named tuples (BoardInfo, BoardState, Edge, EepromInfo, EepromContents), filled in
 * one way. */
#ifndef FX2CONTROL_PYTHON_STRUCT_SEQUENCE_H
#define FX2CONTROL_PYTHON_STRUCT_SEQUENCE_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* A struct sequence of type holding fields[0 .. count) (new references, which it takes; any of
 * them NULL: its making failed), or NULL with the exception set. */
PyObject* StructSequenceOf(PyTypeObject* type, PyObject** fields, Py_ssize_t count);

#endif
