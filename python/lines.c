/* Lines. Each method turns the names the script wrote into the library's lines (and levels or
 * directions), checks all of them (TypeError, ValueError: nothing is sent), and then makes one
 * call of the library through SendRequest: the library reads and changes the lines, and refuses
 * a line that is an input where it knows one (ValueError, its own sentence). */
#include "lines.h"

#include <fx2control.h>
#include <string.h>

#include "errors.h"

static PyObject* input_text;
static PyObject* output_text;

static int AllocateLines(Lines* taken, Py_ssize_t count) {
    taken->names = PyTuple_New(count);
    taken->lines = PyMem_New(unsigned int, (size_t)count);
    taken->values = PyMem_New(unsigned int, (size_t)count);
    taken->count = (size_t)count;
    if (taken->names == NULL || taken->lines == NULL || taken->values == NULL) {
        if (!PyErr_Occurred()) {
            PyErr_NoMemory();
        }
        return 0;
    }
    return 1;
}

void FreeLines(Lines* taken) {
    Py_CLEAR(taken->names);
    PyMem_Free(taken->lines);
    PyMem_Free(taken->values);
    taken->lines = NULL;
    taken->values = NULL;
}

void LineText(unsigned int line, char text[3]) {
    text[0] = (char)('A' + line / 8);
    text[1] = (char)('0' + line % 8);
    text[2] = '\0';
}

/* The line a name stands for, by the library's rule: "A3" in either case, or a name of the
 * board's lines file. */
static int FindLine(BoardObject* self, PyObject* name, unsigned int* line) {
    if (!PyUnicode_Check(name)) {
        PyErr_Format(PyExc_TypeError,
                     "a line is a str, 'A3' or a name of the lines file, not %.100s",
                     Py_TYPE(name)->tp_name);
        return 0;
    }
    Py_ssize_t length = 0;
    const char* text = PyUnicode_AsUTF8AndSize(name, &length);
    if (text == NULL) {
        return 0;
    }
    int failed = 0;
    const fx2_line_names* names = BoardLineNames(self, &failed);
    if (failed) {
        return 0;
    }
    /* A name with a NUL in it is none; the library is asked for "" only for its sentence. */
    const char* asked = strlen(text) == (size_t)length ? text : "";
    if (fx2_line_find(names, asked, line) != FX2_OK || asked != text) {
        PyErr_Format(PyExc_ValueError, "%R is no line: %s", name, fx2_last_reason());
        return 0;
    }
    return 1;
}

int TakeNames(BoardObject* self, const char* method, PyObject* const* args, Py_ssize_t count,
              Lines* taken) {
    if (count == 0) {
        PyErr_Format(PyExc_TypeError, "%s() takes at least one line", method);
        return 0;
    }
    if (!AllocateLines(taken, count)) {
        return 0;
    }
    for (Py_ssize_t i = 0; i < count; ++i) {
        PyTuple_SET_ITEM(taken->names, i, Py_NewRef(args[i]));
        if (!FindLine(self, args[i], &taken->lines[i])) {
            return 0;
        }
    }
    return 1;
}

/* set, toggle, set_direction and monitor take each line once: two names of one line would
 * contradict each other (set) or give the same edge twice (monitor). */
int EachOnce(const Lines* taken) {
    for (size_t i = 0; i < taken->count; ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (taken->lines[j] == taken->lines[i]) {
                char text[3];
                LineText(taken->lines[i], text);
                PyErr_Format(PyExc_ValueError, "line %s named twice: %R and %R", text,
                             PyTuple_GET_ITEM(taken->names, (Py_ssize_t)j),
                             PyTuple_GET_ITEM(taken->names, (Py_ssize_t)i));
                return 0;
            }
        }
    }
    return 1;
}

/* What a value of set() or set_direction() must be, into *value; 0 with the exception raised. */
typedef int (*ValueArgument)(PyObject* name, PyObject* given, unsigned int* value);

/* A level: 0 or 1, or a bool. */
static int LevelArgument(PyObject* name, PyObject* given, unsigned int* level) {
    if (PyBool_Check(given)) {
        *level = given == Py_True;
        return 1;
    }
    if (!PyLong_Check(given)) {
        PyErr_Format(PyExc_TypeError, "the level of %R is 0 or 1 (or a bool), not %.100s", name,
                     Py_TYPE(given)->tp_name);
        return 0;
    }
    int overflow = 0;
    const long number = PyLong_AsLongAndOverflow(given, &overflow);
    if (overflow != 0 || (number != 0 && number != 1)) {
        PyErr_Format(PyExc_ValueError, "%R is no level for %R: 0 or 1 (or False or True)", given,
                     name);
        return 0;
    }
    *level = (unsigned int)number;
    return 1;
}

/* A direction: 'input' or 'output'. */
static int DirectionArgument(PyObject* name, PyObject* given, unsigned int* direction) {
    if (!PyUnicode_Check(given)) {
        PyErr_Format(PyExc_TypeError, "the direction of %R is 'input' or 'output', not %.100s",
                     name, Py_TYPE(given)->tp_name);
        return 0;
    }
    if (PyUnicode_Compare(given, output_text) == 0) {
        *direction = FX2_DIRECTION_OUTPUT;
        return 1;
    }
    if (PyUnicode_Compare(given, input_text) == 0) {
        *direction = FX2_DIRECTION_INPUT;
        return 1;
    }
    if (!PyErr_Occurred()) {
        PyErr_Format(PyExc_ValueError, "%R is no direction for %R: 'input' or 'output'", given,
                     name);
    }
    return 0;
}

/* The lines and values of a call such as set(): a dict, keywords LINE=VALUE, or both, each line
 * once. */
static int TakeLinesAndValues(BoardObject* self, const char* method, PyObject* args,
                              PyObject* keywords, ValueArgument value_of, Lines* taken) {
    PyObject* given = Py_None;
    if (!PyArg_UnpackTuple(args, method, 0, 1, &given)) {
        return 0;
    }
    if (given != Py_None && !PyDict_Check(given)) {
        PyErr_Format(PyExc_TypeError, "%s() takes a dict of lines, not %.100s, and keywords",
                     method, Py_TYPE(given)->tp_name);
        return 0;
    }
    PyObject* const sources[] = {given != Py_None ? given : NULL, keywords};
    Py_ssize_t count = 0;
    for (size_t s = 0; s < 2; ++s) {
        count += sources[s] != NULL ? PyDict_GET_SIZE(sources[s]) : 0;
    }
    if (count == 0) {
        PyErr_Format(PyExc_TypeError, "%s() takes at least one line", method);
        return 0;
    }
    if (!AllocateLines(taken, count)) {
        return 0;
    }
    Py_ssize_t i = 0;
    for (size_t s = 0; s < 2; ++s) {
        Py_ssize_t position = 0;
        PyObject* name = NULL;
        PyObject* value = NULL;
        while (sources[s] != NULL && PyDict_Next(sources[s], &position, &name, &value)) {
            PyTuple_SET_ITEM(taken->names, i, Py_NewRef(name));
            if (!FindLine(self, name, &taken->lines[i]) ||
                !value_of(name, value, &taken->values[i])) {
                return 0;
            }
            ++i;
        }
    }
    return EachOnce(taken);
}

static int GetLines(fx2_board* board, void* request) {
    const Lines* taken = request;
    return fx2_get_lines(board, taken->lines, taken->count, taken->values);
}

static int SetLines(fx2_board* board, void* request) {
    const Lines* taken = request;
    return fx2_set_lines(board, taken->lines, taken->values, taken->count);
}

static int ToggleLines(fx2_board* board, void* request) {
    const Lines* taken = request;
    return fx2_toggle_lines(board, taken->lines, taken->count);
}

static int GetDirections(fx2_board* board, void* request) {
    const Lines* taken = request;
    return fx2_get_line_directions(board, taken->lines, taken->count, taken->values);
}

static int SetDirections(fx2_board* board, void* request) {
    const Lines* taken = request;
    return fx2_set_line_directions(board, taken->lines, taken->values, taken->count);
}

static PyObject* LevelObject(unsigned int level) { return PyLong_FromUnsignedLong(level); }

static PyObject* DirectionObject(unsigned int direction) {
    return Py_NewRef(direction == FX2_DIRECTION_OUTPUT ? output_text : input_text);
}

/* get() and direction(): one line's value, or a dict of each name as written to its value. */
static PyObject* ReadLines(PyObject* object, const char* method, PyObject* const* args,
                           Py_ssize_t count, LibraryCall call, PyObject* (*to_python)(unsigned)) {
    BoardObject* self = (BoardObject*)object;
    Lines taken = {NULL, NULL, NULL, 0};
    PyObject* read = NULL;
    if (TakeNames(self, method, args, count, &taken) && SendRequest(self, call, &taken)) {
        if (taken.count == 1) {
            read = to_python(taken.values[0]);
        } else {
            read = PyDict_New();
            for (size_t i = 0; read != NULL && i < taken.count; ++i) {
                PyObject* value = to_python(taken.values[i]);
                if (value == NULL ||
                    PyDict_SetItem(read, PyTuple_GET_ITEM(taken.names, (Py_ssize_t)i), value) < 0) {
                    Py_CLEAR(read);
                }
                Py_XDECREF(value);
            }
        }
    }
    FreeLines(&taken);
    return read;
}

/* set() and set_direction(). */
static PyObject* ChangeLines(PyObject* object, const char* method, PyObject* args,
                             PyObject* keywords, ValueArgument value_of, LibraryCall call) {
    BoardObject* self = (BoardObject*)object;
    Lines taken = {NULL, NULL, NULL, 0};
    const int changed = TakeLinesAndValues(self, method, args, keywords, value_of, &taken) &&
                        SendRequest(self, call, &taken);
    FreeLines(&taken);
    if (!changed) {
        return NULL;
    }
    Py_RETURN_NONE;
}

const char board_get_doc[] =
    "get($self, line, /, *lines)\n--\n\n"
    "Reads lines: one line gives its level, 0 or 1; several give a dict of each name as\n"
    "written to its level, in order:\n\n"
    "    b.get('A3')               # 1\n"
    "    b.get('A3', 'relay1')     # {'A3': 1, 'relay1': 0}\n\n"
    "A line is 'A0' to 'E7' (a port and a bit, either case) or a name of the lines file\n"
    "(see open()). Lines of one port take one read of it, lines of several one read of the\n"
    "whole board where its firmware offers it (else one read of each port). A line reads\n"
    "what is on its pin as an input, its latch as an output.\n\n"
    "Raises as read() does; ValueError for a name that is no line, before anything is\n"
    "sent.";

PyObject* Board_get(PyObject* object, PyObject* const* args, Py_ssize_t count) {
    return ReadLines(object, "get", args, count, GetLines, LevelObject);
}

const char board_set_doc[] =
    "set($self, levels=None, /, **more)\n--\n\n"
    "Sets lines to levels, 0 or 1 (or False or True), given as a dict, as keywords or\n"
    "both:\n\n"
    "    b.set(B0=1, B1=0)\n"
    "    b.set({'relay1': 1})\n\n"
    "Each port touched, in the order its lines first come, is changed on the board in one\n"
    "request, its other pins kept, so that another program changing other pins of it\n"
    "loses nothing. A board whose firmware offers only the window's three requests has\n"
    "the port read once and written once with just those bits changed, another thread's\n"
    "requests waiting meanwhile. A line is as get() takes it, each named once.\n\n"
    "A line that is an input is refused with ValueError, as fx2ctl and the library\n"
    "refuse it: by the mode word sent, the directions set, or (knowing neither) the\n"
    "board's own state where its firmware offers it.\n\n"
    "Raises as write() does; ValueError or TypeError for a name that is no line, a line\n"
    "named twice or a bad level, before anything is sent.";

PyObject* Board_set(PyObject* object, PyObject* args, PyObject* keywords) {
    return ChangeLines(object, "set", args, keywords, LevelArgument, SetLines);
}

const char board_toggle_doc[] =
    "toggle($self, line, /, *lines)\n--\n\n"
    "Flips each of the lines, as set() changes them: one request per port touched, the\n"
    "other pins kept. A line is as get() takes it, each named once, and a line that is\n"
    "an input is refused as set() refuses it.\n\n"
    "Raises as set() does.";

PyObject* Board_toggle(PyObject* object, PyObject* const* args, Py_ssize_t count) {
    BoardObject* self = (BoardObject*)object;
    Lines taken = {NULL, NULL, NULL, 0};
    const int toggled = TakeNames(self, "toggle", args, count, &taken) && EachOnce(&taken) &&
                        SendRequest(self, ToggleLines, &taken);
    FreeLines(&taken);
    if (!toggled) {
        return NULL;
    }
    Py_RETURN_NONE;
}

const char board_direction_doc[] =
    "direction($self, line, /, *lines)\n--\n\n"
    "Reads lines' directions, 'input' or 'output', as get() reads levels: one line gives\n"
    "its direction, several a dict of each name as written to its direction. One read of\n"
    "the whole board.\n\n"
    "Raises NotOffered (a Refused) on a board whose firmware does not offer it, else as\n"
    "get() does.";

PyObject* Board_direction(PyObject* object, PyObject* const* args, Py_ssize_t count) {
    return ReadLines(object, "direction", args, count, GetDirections, DirectionObject);
}

const char board_set_direction_doc[] =
    "set_direction($self, directions=None, /, **more)\n--\n\n"
    "Makes single lines inputs or outputs, given as set() takes levels:\n\n"
    "    b.set_direction(A3='output', B0='input')\n\n"
    "One request per port touched, its other pins kept. A pin that becomes an output\n"
    "drives its latch bit (set() it before or after); one that becomes an input keeps\n"
    "its latch bit for later. The next mode word (set_mode()) sets whole ports again.\n\n"
    "Raises NotOffered (a Refused) on a board whose firmware does not offer it, else as\n"
    "set() does; ValueError or TypeError for a name that is no line, a line named twice\n"
    "or a direction other than 'input' and 'output', before anything is sent.";

PyObject* Board_set_direction(PyObject* object, PyObject* args, PyObject* keywords) {
    return ChangeLines(object, "set_direction", args, keywords, DirectionArgument, SetDirections);
}

int AddLineTypes(PyObject* module) {
    (void)module;
    input_text = PyUnicode_InternFromString("input");
    output_text = PyUnicode_InternFromString("output");
    return input_text != NULL && output_text != NULL ? 0 : -1;
}
