/* A Board's lines, one pin at a time: get, set, toggle, direction, set_direction; and the lines of
 * one call as every method that takes lines (monitor's too) turns a script's names into them. */
#ifndef FX2CONTROL_PYTHON_LINES_H
#define FX2CONTROL_PYTHON_LINES_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "board_object.h"

/* The lines of one call: the names as the script wrote them, the library's line of each and a
 * value of each (a level, a direction) for the calls that take or give one. */
typedef struct {
    PyObject* names;
    unsigned int* lines;
    unsigned int* values;
    size_t count;
} Lines;

/* The lines named by args[0 .. count), for method: 1, or 0 with TypeError or ValueError raised
 * (no line at all, a name that is no line). taken is freed with FreeLines either way. */
int TakeNames(BoardObject* self, const char* method, PyObject* const* args, Py_ssize_t count,
              Lines* taken);
/* 1 when no line is named twice, else 0 with ValueError naming both names. */
int EachOnce(const Lines* taken);
void FreeLines(Lines* taken);
/* "B0" for line 8, as a script names it. */
void LineText(unsigned int line, char text[3]);

/* Board's methods, with their docstrings. */
PyObject* Board_get(PyObject* object, PyObject* const* args, Py_ssize_t count);
PyObject* Board_set(PyObject* object, PyObject* args, PyObject* keywords);
PyObject* Board_toggle(PyObject* object, PyObject* const* args, Py_ssize_t count);
PyObject* Board_direction(PyObject* object, PyObject* const* args, Py_ssize_t count);
PyObject* Board_set_direction(PyObject* object, PyObject* args, PyObject* keywords);
extern const char board_get_doc[];
extern const char board_set_doc[];
extern const char board_toggle_doc[];
extern const char board_direction_doc[];
extern const char board_set_direction_doc[];

/* Readies what the line methods return and adds it to the module. 0, or -1 with an exception
 * set. */
int AddLineTypes(PyObject* module);

#endif
