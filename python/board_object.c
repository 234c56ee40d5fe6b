/* A Board holds the library's board and hands each request to it with the GIL released, so that
 * other threads run while one waits for the board (up to the driver's timeout of one second).
 *
 * A request method checks its arguments (TypeError, ValueError: nothing is sent), then hands a
 * Request and the library call that takes it to SendRequest. */
#include "board_object.h"

#include <errno.h>
#include <fx2control.h>

#include "arguments.h"
#include "board_state.h"
#include "eeprom.h"
#include "errors.h"
#include "lines.h"
#include "monitor.h"

static PyTypeObject BoardType;

/* What one request takes and gives back. */
struct Request {
    unsigned int port;
    /* The value written or read, the mode word sent. */
    unsigned int value;
};

int SendRequest(BoardObject* self, LibraryCall call, void* request) {
    fx2_board* board = self->board;
    if (board == NULL) {
        PyErr_SetString(PyExc_ValueError, "the board is closed");
        return 0;
    }
    ++self->requests;
    /* Py_BEGIN_ALLOW_THREADS and Py_END_ALLOW_THREADS, written out for clang-format. */
    PyThreadState* waiting = PyEval_SaveThread();
    const int code = call(board, request);
    PyEval_RestoreThread(waiting);
    if (code != FX2_OK) {
        /* Before anything else calls the library on this thread: the reason is the thread's. */
        RaiseFailure(code);
    }
    if (--self->requests == 0 && self->close_after_requests != NULL) {
        /* Closed meanwhile, and nothing else is under way on it: fx2_close does not wait. */
        fx2_close(self->close_after_requests);
        self->close_after_requests = NULL;
    }
    return code == FX2_OK;
}

static int ReadPort(fx2_board* board, void* request) {
    struct Request* read = request;
    return fx2_read_port(board, read->port, &read->value);
}

static int WritePort(fx2_board* board, void* request) {
    struct Request* write = request;
    return fx2_write_port(board, write->port, write->value);
}

static int SetMode(fx2_board* board, void* request) {
    struct Request* mode = request;
    return fx2_set_mode(board, mode->value);
}

static PyObject* Board_read(PyObject* object, PyObject* port_given) {
    struct Request request = {0, 0};
    if (!PortArgument(port_given, &request.port) ||
        !SendRequest((BoardObject*)object, ReadPort, &request)) {
        return NULL;
    }
    return PyLong_FromUnsignedLong(request.value);
}

static PyObject* Board_write(PyObject* object, PyObject* const* args, Py_ssize_t count) {
    if (count != 2) {
        return PyErr_Format(PyExc_TypeError, "write() takes a port and a value (%zd given)", count);
    }
    struct Request request = {0, 0};
    if (!PortArgument(args[0], &request.port) || !ValueArgument(args[1], &request.value) ||
        !SendRequest((BoardObject*)object, WritePort, &request)) {
        return NULL;
    }
    Py_RETURN_NONE;
}

static PyObject* Board_set_mode(PyObject* object, PyObject* word_given) {
    BoardObject* self = (BoardObject*)object;
    struct Request request = {0, 0};
    if (!ModeWordArgument(word_given, &request.value)) {
        return NULL;
    }
    if (!SendRequest(self, SetMode, &request)) {
        return NULL;
    }
    return PyLong_FromUnsignedLong(request.value);
}

static PyObject* Board_close(PyObject* object, PyObject* unused) {
    (void)unused;
    BoardObject* self = (BoardObject*)object;
    fx2_board* board = self->board;
    self->board = NULL;
    if (board != NULL && self->requests > 0) {
        self->close_after_requests = board;
    } else if (board != NULL) {
        PyThreadState* waiting = PyEval_SaveThread();
        fx2_close(board);
        PyEval_RestoreThread(waiting);
    }
    Py_RETURN_NONE;
}

static PyObject* Board_enter(PyObject* object, PyObject* unused) {
    (void)unused;
    if (((BoardObject*)object)->board == NULL) {
        PyErr_SetString(PyExc_ValueError, "the board is closed");
        return NULL;
    }
    return Py_NewRef(object);
}

static PyObject* Board_exit(PyObject* object, PyObject* const* args, Py_ssize_t count) {
    (void)args;
    (void)count;
    return Board_close(object, NULL);
}

static PyObject* Board_get_closed(PyObject* object, void* unused) {
    (void)unused;
    return PyBool_FromLong(((BoardObject*)object)->board == NULL);
}

/* Where the board is and its serial number, asked once while it is open; a failure to ask
 * leaves them unknown, without an exception. */
static void LearnWhichBoard(BoardObject* self) {
    if (self->path != NULL || self->board == NULL) {
        return;
    }
    PyObject* error_type = NULL;
    PyObject* error_value = NULL;
    PyObject* error_traceback = NULL;
    PyErr_Fetch(&error_type, &error_value, &error_traceback);
    PyObject* info = Board_info((PyObject*)self, NULL);
    if (info != NULL) {
        self->path = Py_NewRef(PyStructSequence_GET_ITEM(info, 1));
        self->serial = Py_NewRef(PyStructSequence_GET_ITEM(info, 5));
        Py_DECREF(info);
    }
    PyErr_Restore(error_type, error_value, error_traceback);
}

static PyObject* Board_repr(PyObject* object) {
    BoardObject* self = (BoardObject*)object;
    LearnWhichBoard(self);
    const char* state = self->board == NULL ? "closed" : "open";
    if (self->path == NULL) {
        return self->chosen == Py_None
                   ? PyUnicode_FromFormat("<fx2control.Board board=None %s>", state)
                   : PyUnicode_FromFormat("<fx2control.Board %U %s>", self->chosen, state);
    }
    if (self->serial != Py_None) {
        return PyUnicode_FromFormat("<fx2control.Board at %U serial=%R %s>", self->path,
                                    self->serial, state);
    }
    return PyUnicode_FromFormat("<fx2control.Board at %U %s>", self->path, state);
}

static void Board_dealloc(PyObject* object) {
    BoardObject* self = (BoardObject*)object;
    /* A request under way holds its board object, so none is left here. */
    fx2_close(self->board);
    fx2_line_names_free(self->names);
    Py_XDECREF(self->chosen);
    Py_XDECREF(self->path);
    Py_XDECREF(self->serial);
    Py_TYPE(object)->tp_free(object);
}

static PyMethodDef board_methods[] = {
    {"read", Board_read, METH_O,
     "read($self, port, /)\n--\n\n"
     "Reads a port and returns its value: the pins of an input port, the value of an\n"
     "output port. port is 'A' to 'E' (either case) or 0 to 4. The board answers with two\n"
     "bytes, and the value is high * 256 + low, as the fx2-control window computes it:\n"
     "0 to 255 from our boards.\n\n"
     "Raises NoAnswer, Refused, Gone or Error when the request fails; ValueError or\n"
     "TypeError for a bad port, and on a closed board, before anything is sent."},
    {"write", (PyCFunction)(void (*)(void))Board_write, METH_FASTCALL,
     "write($self, port, value, /)\n--\n\n"
     "Puts value (an int, 0 to 255) out on port ('A' to 'E', either case, or 0 to 4).\n"
     "Only a port that the mode word makes an output drives its pins; the board keeps\n"
     "the value for the others.\n\n"
     "Raises NoAnswer, Refused, Gone or Error when the request fails; ValueError or\n"
     "TypeError for a bad port or value, and on a closed board, before anything is sent."},
    {"set_mode", Board_set_mode, METH_O,
     "set_mode($self, word, /)\n--\n\n"
     "Sends the operating-mode word and returns it: which ports are outputs, the CPU\n"
     "clock. word is 0 to 0xFFFF with bit 13 clear; 0x0954 is what the fx2-control\n"
     "window sends (ports B to E outputs, port A an input, 48 MHz). open() sends it\n"
     "already unless told mode=None.\n\n"
     "Raises as read() does."},
    {"get", (PyCFunction)(void (*)(void))Board_get, METH_FASTCALL, board_get_doc},
    {"set", (PyCFunction)(void (*)(void))Board_set, METH_VARARGS | METH_KEYWORDS, board_set_doc},
    {"toggle", (PyCFunction)(void (*)(void))Board_toggle, METH_FASTCALL, board_toggle_doc},
    {"direction", (PyCFunction)(void (*)(void))Board_direction, METH_FASTCALL, board_direction_doc},
    {"set_direction", (PyCFunction)(void (*)(void))Board_set_direction,
     METH_VARARGS | METH_KEYWORDS, board_set_direction_doc},
    {"state", Board_state, METH_NOARGS, board_state_doc},
    {"offers", Board_offers, METH_NOARGS, board_offers_doc},
    {"info", Board_info, METH_NOARGS, board_info_doc},
    {"monitor", (PyCFunction)(void (*)(void))Board_monitor, METH_FASTCALL | METH_KEYWORDS,
     board_monitor_doc},
    {"eeprom_info", Board_eeprom_info, METH_NOARGS, board_eeprom_info_doc},
    {"eeprom_read", (PyCFunction)(void (*)(void))Board_eeprom_read, METH_VARARGS | METH_KEYWORDS,
     board_eeprom_read_doc},
    {"eeprom_write", (PyCFunction)(void (*)(void))Board_eeprom_write, METH_VARARGS | METH_KEYWORDS,
     board_eeprom_write_doc},
    {"eeprom_verify", (PyCFunction)(void (*)(void))Board_eeprom_verify,
     METH_VARARGS | METH_KEYWORDS, board_eeprom_verify_doc},
    {"eeprom_flash", (PyCFunction)(void (*)(void))Board_eeprom_flash, METH_VARARGS | METH_KEYWORDS,
     board_eeprom_flash_doc},
    {"eeprom_erase", (PyCFunction)(void (*)(void))Board_eeprom_erase, METH_VARARGS | METH_KEYWORDS,
     board_eeprom_erase_doc},
    {"eeprom_next_boot", Board_eeprom_next_boot, METH_NOARGS, board_eeprom_next_boot_doc},
    {"close", Board_close, METH_NOARGS,
     "close($self, /)\n--\n\n"
     "Closes the board. Closing again does nothing; any request afterwards raises\n"
     "ValueError. A with block closes it at its end, and so does collecting the object.\n"
     "A request another thread has under way finishes first."},
    {"__enter__", Board_enter, METH_NOARGS,
     "__enter__($self, /)\n--\n\nThe board itself, for a with block; ValueError once closed."},
    {"__exit__", (PyCFunction)(void (*)(void))Board_exit, METH_FASTCALL,
     "__exit__($self, exc_type, exc_value, traceback, /)\n--\n\nCloses the board."},
    {NULL, NULL, 0, NULL},
};

static PyGetSetDef board_attributes[] = {
    {"closed", Board_get_closed, NULL, "True once the board is closed.", NULL},
    {NULL, NULL, NULL, NULL, NULL},
};

static PyTypeObject BoardType = {
    PyVarObject_HEAD_INIT(NULL, 0).tp_name = "fx2control.Board",
    .tp_basicsize = sizeof(BoardObject),
    .tp_dealloc = Board_dealloc,
    .tp_repr = Board_repr,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_doc =
        "An open board, as fx2control.open() returns it; use it in a with block.\n\n"
        "Each request is one USB control transfer that the board answers within the\n"
        "driver's timeout of one second; while it waits, other threads run. A board may\n"
        "be used from several threads: their requests take turns.",
    .tp_methods = board_methods,
    .tp_getset = board_attributes,
};

int AddBoardType(PyObject* module) {
    if (PyType_Ready(&BoardType) < 0) {
        return -1;
    }
    return PyModule_AddObjectRef(module, "Board", (PyObject*)&BoardType);
}

const char open_doc[] =
    "open(board=None, mode=0x0954, lines=None)\n--\n\n"
    "Opens a board, sends it the mode word and returns it as a Board:\n\n"
    "    with fx2control.open() as b:\n"
    "        b.write('B', 0x1F)\n"
    "        print(hex(b.read('A')))\n\n"
    "board chooses it: None, the board that the environment variable FX2_CONTROL_BOARD\n"
    "names, else the first; an int, the board of that index in list_boards(); a str, the\n"
    "board plugged in where that bus and port path says ('1-1.4'), which stays the same\n"
    "when the board is plugged into the same socket again, or 'serial:' and a serial\n"
    "number ('serial:RIG1'), the one board that gives it, wherever it is plugged in.\n\n"
    "mode is the operating-mode word sent as fx2ctl and the fx2-control window send it:\n"
    "0x0954 (the default) makes ports B to E outputs and port A an input; None sends none.\n\n"
    "lines is the file that names the board's lines for get(), set(), toggle() and\n"
    "monitor(), as fx2ctl --lines takes it: NAME = LINE a line, such as relay1 = B0. None\n"
    "takes $XDG_CONFIG_HOME/fx2-control/lines.conf (~/.config/fx2-control/lines.conf) if it\n"
    "exists, read when a line is first named.\n\n"
    "Raises NoBoard when no board is there, AccessDenied when its device file may not be\n"
    "opened (install the udev rule), Refused or NoAnswer when it does not take the mode\n"
    "word (the board is closed again), Busy when another program or driver holds it,\n"
    "Error for other failures; ValueError or TypeError for a bad argument or a bad line\n"
    "of the lines file, FileNotFoundError (or the OSError the system gives) for a lines\n"
    "file that cannot be read, before any board is looked for.";

/* The names of lines from path (NULL: the default file; given: as the script gave it), or NULL
 * with ValueError naming the file and its bad line, or the OSError of a file the system would
 * not let be read. Read without the GIL, as a request waits: a file on a slow disk or a share
 * must not stop the interpreter's other threads. */
static fx2_line_names* LoadLineNames(const char* path, PyObject* given) {
    fx2_line_names* names = NULL;
    PyThreadState* loading = PyEval_SaveThread();
    const int code = fx2_line_names_load(path, &names);
    const int system_error = errno;
    PyEval_RestoreThread(loading);
    if (code != FX2_OK) {
        RaiseNamesFailure(code, system_error, given != NULL ? given : Py_None);
    }
    return names;
}

const fx2_line_names* BoardLineNames(BoardObject* self, int* failed) {
    *failed = 0;
    if (!self->names_loaded) {
        fx2_line_names* loaded = LoadLineNames(NULL, NULL);
        if (loaded == NULL) {
            *failed = 1;
            return NULL;
        }
        /* Two threads naming their first lines may both have loaded the file while the GIL was
         * let go: the first names stand, so that every call sees the same. */
        if (self->names_loaded) {
            fx2_line_names_free(loaded);
        } else {
            self->names = loaded;
            self->names_loaded = 1;
        }
    }
    return self->names;
}

PyObject* OpenBoard(PyObject* module, PyObject* args, PyObject* keywords) {
    (void)module;
    static char* names[] = {"board", "mode", "lines", NULL};
    PyObject* board_given = Py_None;
    PyObject* mode_given = NULL;
    PyObject* lines_given = Py_None;
    if (!PyArg_ParseTupleAndKeywords(args, keywords, "|OOO:open", names, &board_given, &mode_given,
                                     &lines_given)) {
        return NULL;
    }
    unsigned int word = FX2_MODE_WORD_DEFAULT;
    const int send_mode = mode_given != Py_None;
    if (mode_given != NULL && send_mode && !ModeWordArgument(mode_given, &word)) {
        return NULL;
    }
    PyObject* lines_path = NULL;
    if (lines_given != Py_None && !PyUnicode_FSConverter(lines_given, &lines_path)) {
        return NULL;
    }
    char selector_text[FX2_SELECTOR_TEXT];
    const char* selector = NULL;
    PyObject* chosen = NULL;
    if (!BoardArgument(board_given, selector_text, &selector, &chosen)) {
        Py_XDECREF(lines_path);
        return NULL;
    }
    const char* description = chosen != NULL ? PyUnicode_AsUTF8(chosen) : NULL;
    BoardObject* self = PyObject_New(BoardObject, &BoardType);
    if (self == NULL || (chosen != NULL && description == NULL)) {
        Py_XDECREF(self);
        Py_XDECREF(chosen);
        Py_XDECREF(lines_path);
        return NULL;
    }
    self->board = NULL;
    self->requests = 0;
    self->close_after_requests = NULL;
    self->chosen = chosen != NULL ? chosen : Py_NewRef(Py_None);
    self->path = NULL;
    self->serial = NULL;
    self->names = NULL;
    self->names_loaded = 0;
    if (lines_path != NULL) {
        /* A file the script names is read now, so that a wrong one fails before the board is
         * opened. */
        self->names = LoadLineNames(PyBytes_AS_STRING(lines_path), lines_given);
        Py_DECREF(lines_path);
        if (self->names == NULL) {
            Py_DECREF(self);
            return NULL;
        }
        self->names_loaded = 1;
    }

    fx2_board* board = NULL;
    PyThreadState* waiting = PyEval_SaveThread();
    int code = fx2_open_described(selector, description, &board);
    if (code == FX2_OK && send_mode) {
        code = fx2_set_mode(board, word);
    }
    PyEval_RestoreThread(waiting);
    if (code != FX2_OK) {
        RaiseFailure(code);
        /* A board that did not take its mode word; NULL when the open failed. */
        fx2_close(board);
        Py_DECREF(self);
        return NULL;
    }
    self->board = board;
    return (PyObject*)self;
}
