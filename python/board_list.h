/* fx2control.list_boards() and the BoardInfo it lists. */
#ifndef FX2CONTROL_PYTHON_BOARD_LIST_H
#define FX2CONTROL_PYTHON_BOARD_LIST_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* Readies BoardInfo and adds it to the module. 0, or -1 with an exception set. */
int AddBoardInfoType(PyObject* module);

PyObject* ListBoards(PyObject* module, PyObject* unused);

/* A BoardInfo of what the library says of a board, or NULL with an exception set. */
struct fx2_board_info;
PyObject* BoardInfoOf(const struct fx2_board_info* listed);
extern const char list_boards_doc[];

#endif
