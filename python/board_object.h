/* fx2control.Board, what open() returns: one open board and its requests. */
#ifndef FX2CONTROL_PYTHON_BOARD_OBJECT_H
#define FX2CONTROL_PYTHON_BOARD_OBJECT_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* Readies the type and adds it to the module as Board. 0, or -1 with an exception set. */
int AddBoardType(PyObject* module);

/* fx2control.open(board=None, mode=0x0954). */
PyObject* OpenBoard(PyObject* module, PyObject* args, PyObject* keywords);
extern const char open_doc[];

#endif
