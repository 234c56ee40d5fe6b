/* What a Board says of itself: which board it is (info(), repr), what its firmware offers
 * (offers()) and its whole state at once (state()). */
#ifndef FX2CONTROL_PYTHON_BOARD_STATE_H
#define FX2CONTROL_PYTHON_BOARD_STATE_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* Readies BoardState and adds it to the module. 0, or -1 with an exception set. */
int AddBoardStateType(PyObject* module);

/* Board's methods, with their docstrings. */
PyObject* Board_info(PyObject* object, PyObject* unused);
PyObject* Board_offers(PyObject* object, PyObject* unused);
PyObject* Board_state(PyObject* object, PyObject* unused);
extern const char board_info_doc[];
extern const char board_offers_doc[];
extern const char board_state_doc[];

#endif
