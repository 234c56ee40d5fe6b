/* fx2control.Board, what open() returns: one open board and its requests. */
#ifndef FX2CONTROL_PYTHON_BOARD_OBJECT_H
#define FX2CONTROL_PYTHON_BOARD_OBJECT_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <fx2control.h>

typedef struct {
    PyObject ob_base;
    /* NULL once closed. */
    fx2_board* board;
    /* Requests under way, each on a thread that let the GIL go. The library's board must not be
     * closed under them: close() then leaves it to the last of them. */
    unsigned int requests;
    fx2_board* close_after_requests;
    /* How the script chose it, "board=1", or None for the first. */
    PyObject* chosen;
    /* Where it is plugged in, and its serial number or None, once repr() has asked; NULL
     * before. */
    PyObject* path;
    PyObject* serial;
    /* The names of lines: from open(lines=PATH), or from the default file once a line is first
     * named (names_loaded), so that a script of whole ports never reads it. */
    fx2_line_names* names;
    int names_loaded;
} BoardObject;

/* One of the library's calls on a board, made with the GIL let go: it may touch nothing of
 * Python. request holds what the call takes and gives back. */
typedef int (*LibraryCall)(fx2_board* board, void* request);

/* Makes call on the open board with the GIL let go, the board kept open until it returns. 1, or
 * 0 with the exception raised: ValueError on a closed board, or the library's failure. */
int SendRequest(BoardObject* self, LibraryCall call, void* request);

/* The board's names of lines, read from the default file the first time they are asked for: NULL
 * with *failed set and ValueError raised when that file has a bad line. */
const fx2_line_names* BoardLineNames(BoardObject* self, int* failed);

/* Readies the type and adds it to the module as Board. 0, or -1 with an exception set. */
int AddBoardType(PyObject* module);

/* fx2control.open(board=None, mode=0x0954, lines=None). */
PyObject* OpenBoard(PyObject* module, PyObject* args, PyObject* keywords);
extern const char open_doc[];

#endif
