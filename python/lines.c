/* Lines and edges. Each method turns the names the script wrote into the library's lines (and
 * levels), checks all of them (TypeError, ValueError: nothing is sent), and then makes one call of
 * the library through SendRequest: the library reads and writes the ports, and a monitor of the
 * library finds the edges and debounces them. */
#include "lines.h"

#include <fx2control.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "board_object.h"
#include "errors.h"

/* How long a monitor waits for an edge with the GIL let go before it looks again at signals and
 * at whether the board was closed: what Ctrl-C or another thread's close() waits at most, beside
 * a round of reads under way. */
#define MONITOR_SLICE_MS 50

#define DEFAULT_INTERVAL_NS 10000000u

static PyObject* rising_text;
static PyObject* falling_text;

/* The lines of one call: the names as the script wrote them, the library's line of each and,
 * for get and set, a level of each. */
typedef struct {
    PyObject* names;
    unsigned int* lines;
    unsigned int* levels;
    size_t count;
} Lines;

static int AllocateLines(Lines* taken, Py_ssize_t count) {
    taken->names = PyTuple_New(count);
    taken->lines = PyMem_New(unsigned int, (size_t)count);
    taken->levels = PyMem_New(unsigned int, (size_t)count);
    taken->count = (size_t)count;
    if (taken->names == NULL || taken->lines == NULL || taken->levels == NULL) {
        if (!PyErr_Occurred()) {
            PyErr_NoMemory();
        }
        return 0;
    }
    return 1;
}

static void FreeLines(Lines* taken) {
    Py_CLEAR(taken->names);
    PyMem_Free(taken->lines);
    PyMem_Free(taken->levels);
    taken->lines = NULL;
    taken->levels = NULL;
}

/* "B0" for line 8. */
static void LineText(unsigned int line, char text[3]) {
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

/* The lines named by args[0 .. count), for method. */
static int TakeNames(BoardObject* self, const char* method, PyObject* const* args, Py_ssize_t count,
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

/* set, toggle and monitor take each line once: two names of one line would contradict each
 * other (set) or give the same edge twice (monitor). */
static int EachOnce(const Lines* taken) {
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

/* A write to a port that the mode word sent makes an input changes no pin, so it is refused, as
 * fx2ctl refuses it. Opened with mode=None, the board's word is unknown and the write goes out. */
static int WritesOutputs(const BoardObject* self, const char* method, const Lines* taken) {
    if (!self->mode_known) {
        return 1;
    }
    for (size_t i = 0; i < taken->count; ++i) {
        const unsigned int port = taken->lines[i] / 8;
        if (!fx2_mode_port_is_output(self->mode_word, port)) {
            char word[8];
            PyOS_snprintf(word, sizeof word, "0x%04X", self->mode_word);
            PyErr_Format(PyExc_ValueError,
                         "%R is on port %c, an input under the mode word %s: %s() writes "
                         "outputs only (set_mode() sends another word)",
                         PyTuple_GET_ITEM(taken->names, (Py_ssize_t)i), (int)('A' + port), word,
                         method);
            return 0;
        }
    }
    return 1;
}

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

struct LinesRequest {
    const Lines* taken;
};

static int GetLines(fx2_board* board, void* request) {
    const Lines* taken = ((struct LinesRequest*)request)->taken;
    return fx2_get_lines(board, taken->lines, taken->count, taken->levels);
}

static int SetLines(fx2_board* board, void* request) {
    const Lines* taken = ((struct LinesRequest*)request)->taken;
    return fx2_set_lines(board, taken->lines, taken->levels, taken->count);
}

static int ToggleLines(fx2_board* board, void* request) {
    const Lines* taken = ((struct LinesRequest*)request)->taken;
    return fx2_toggle_lines(board, taken->lines, taken->count);
}

const char board_get_doc[] =
    "get($self, line, /, *lines)\n--\n\n"
    "Reads lines: one line gives its level, 0 or 1; several give a dict of each name as\n"
    "written to its level, in order:\n\n"
    "    b.get('A3')               # 1\n"
    "    b.get('A3', 'relay1')     # {'A3': 1, 'relay1': 0}\n\n"
    "A line is 'A0' to 'E7' (a port and a bit, either case) or a name of the lines file\n"
    "(see open()). Each port that holds one of them is read once. What a line reads is\n"
    "its port's: the pin of an input port, the value of an output port.\n\n"
    "Raises as read() does; ValueError for a name that is no line, before anything is\n"
    "sent.";

PyObject* Board_get(PyObject* object, PyObject* const* args, Py_ssize_t count) {
    BoardObject* self = (BoardObject*)object;
    Lines taken = {NULL, NULL, NULL, 0};
    struct LinesRequest request = {&taken};
    PyObject* levels = NULL;
    if (TakeNames(self, "get", args, count, &taken) && SendRequest(self, GetLines, &request)) {
        if (taken.count == 1) {
            levels = PyLong_FromUnsignedLong(taken.levels[0]);
        } else {
            levels = PyDict_New();
            for (size_t i = 0; levels != NULL && i < taken.count; ++i) {
                PyObject* level = PyLong_FromUnsignedLong(taken.levels[i]);
                if (level == NULL ||
                    PyDict_SetItem(levels, PyTuple_GET_ITEM(taken.names, (Py_ssize_t)i), level) <
                        0) {
                    Py_CLEAR(levels);
                }
                Py_XDECREF(level);
            }
        }
    }
    FreeLines(&taken);
    return levels;
}

/* One LINE: LEVEL of set's dict or keywords into place i of taken. */
static int TakeLevel(BoardObject* self, PyObject* name, PyObject* level, Py_ssize_t i,
                     Lines* taken) {
    PyTuple_SET_ITEM(taken->names, i, Py_NewRef(name));
    return FindLine(self, name, &taken->lines[i]) && LevelArgument(name, level, &taken->levels[i]);
}

const char board_set_doc[] =
    "set($self, levels=None, /, **more)\n--\n\n"
    "Sets lines to levels, 0 or 1 (or False or True), given as a dict, as keywords or\n"
    "both:\n\n"
    "    b.set(B0=1, B1=0)\n"
    "    b.set({'relay1': 1})\n\n"
    "For each port touched, in the order its lines first come, the port is read once\n"
    "and written once with just those bits changed, so that its other pins keep their\n"
    "levels; another thread's requests wait meanwhile. A line is as get() takes it, each\n"
    "named once. A line of a port that the mode word sent makes an input is refused, as\n"
    "the write would change no pin; with open(mode=None) the word is unknown and the\n"
    "write goes out.\n\n"
    "Raises as write() does; ValueError or TypeError for a name that is no line, a line\n"
    "named twice or a bad level, before anything is sent.";

PyObject* Board_set(PyObject* object, PyObject* args, PyObject* keywords) {
    BoardObject* self = (BoardObject*)object;
    PyObject* levels_given = Py_None;
    if (!PyArg_UnpackTuple(args, "set", 0, 1, &levels_given)) {
        return NULL;
    }
    if (levels_given != Py_None && !PyDict_Check(levels_given)) {
        return PyErr_Format(PyExc_TypeError,
                            "set() takes a dict of lines and levels, not %.100s, and keywords "
                            "LINE=LEVEL",
                            Py_TYPE(levels_given)->tp_name);
    }
    PyObject* const sources[] = {levels_given != Py_None ? levels_given : NULL, keywords};
    Py_ssize_t count = 0;
    for (size_t s = 0; s < 2; ++s) {
        count += sources[s] != NULL ? PyDict_GET_SIZE(sources[s]) : 0;
    }
    if (count == 0) {
        return PyErr_Format(PyExc_TypeError, "set() takes at least one line and its level");
    }
    Lines taken = {NULL, NULL, NULL, 0};
    struct LinesRequest request = {&taken};
    int taken_all = AllocateLines(&taken, count);
    Py_ssize_t i = 0;
    for (size_t s = 0; taken_all && s < 2; ++s) {
        Py_ssize_t position = 0;
        PyObject* name = NULL;
        PyObject* level = NULL;
        while (taken_all && sources[s] != NULL &&
               PyDict_Next(sources[s], &position, &name, &level)) {
            taken_all = TakeLevel(self, name, level, i++, &taken);
        }
    }
    const int set = taken_all && EachOnce(&taken) && WritesOutputs(self, "set", &taken) &&
                    SendRequest(self, SetLines, &request);
    FreeLines(&taken);
    if (!set) {
        return NULL;
    }
    Py_RETURN_NONE;
}

const char board_toggle_doc[] =
    "toggle($self, line, /, *lines)\n--\n\n"
    "Flips each of the lines: one read and one write of each port touched, as set()\n"
    "makes them, the other pins kept. A line is as get() takes it, each named once, and\n"
    "a line of an input port is refused as set() refuses it.\n\n"
    "Raises as set() does.";

PyObject* Board_toggle(PyObject* object, PyObject* const* args, Py_ssize_t count) {
    BoardObject* self = (BoardObject*)object;
    Lines taken = {NULL, NULL, NULL, 0};
    struct LinesRequest request = {&taken};
    const int toggled = TakeNames(self, "toggle", args, count, &taken) && EachOnce(&taken) &&
                        WritesOutputs(self, "toggle", &taken) &&
                        SendRequest(self, ToggleLines, &request);
    FreeLines(&taken);
    if (!toggled) {
        return NULL;
    }
    Py_RETURN_NONE;
}

/* Edges. */

static PyStructSequence_Field edge_fields[] = {
    {"time_ns",
     "when the read that saw the new level returned, in nanoseconds of the monotonic clock "
     "(time.monotonic_ns()); with debounce, when the level was first seen"},
    {"line", "the line as monitor() was given it"},
    {"edge", "'rising' or 'falling'"},
    {NULL, NULL},
};

static PyStructSequence_Desc edge_description = {
    "fx2control.Edge",
    "A change of a line's level, as a Monitor finds it.",
    edge_fields,
    3,
};

static PyTypeObject EdgeType;

typedef struct {
    PyObject ob_base;
    /* The Board, held while the monitor lasts; NULL once it has ended. */
    BoardObject* board;
    fx2_monitor* monitor;
    /* The lines as monitor() was given them, in the library's order. */
    PyObject* names;
    /* A thread waits in __next__ with the GIL let go: the library's monitor takes one at a time. */
    int waiting;
} MonitorObject;

static PyTypeObject MonitorType;

static void EndMonitor(MonitorObject* self) {
    fx2_monitor_stop(self->monitor);
    self->monitor = NULL;
    Py_CLEAR(self->board);
}

struct MonitorSlice {
    fx2_monitor* monitor;
    struct fx2_edge edge;
    int found;
};

static int WaitForEdge(fx2_board* board, void* request) {
    /* The monitor reads the board itself; SendRequest keeps it open until the wait is over. */
    (void)board;
    struct MonitorSlice* slice = request;
    const int code = fx2_monitor_read(slice->monitor, &slice->edge, MONITOR_SLICE_MS);
    slice->found = code == 1;
    return code < 0 ? code : FX2_OK;
}

static PyObject* EdgeOf(const MonitorObject* self, const struct fx2_edge* found) {
    PyObject* time_ns = PyLong_FromUnsignedLongLong(found->monotonic_ns);
    PyObject* edge = time_ns != NULL ? PyStructSequence_New(&EdgeType) : NULL;
    if (edge == NULL) {
        Py_XDECREF(time_ns);
        return NULL;
    }
    PyStructSequence_SetItem(edge, 0, time_ns);
    PyStructSequence_SetItem(edge, 1,
                             Py_NewRef(PyTuple_GET_ITEM(self->names, (Py_ssize_t)found->index)));
    PyStructSequence_SetItem(
        edge, 2, Py_NewRef(found->kind == FX2_EDGE_RISING ? rising_text : falling_text));
    return edge;
}

static PyObject* Monitor_next(PyObject* object) {
    MonitorObject* self = (MonitorObject*)object;
    if (self->monitor == NULL) {
        return NULL;
    }
    if (self->waiting) {
        PyErr_SetString(PyExc_RuntimeError, "the monitor is waiting in another thread already");
        return NULL;
    }
    self->waiting = 1;
    struct MonitorSlice slice = {self->monitor, {0, 0, 0, 0, 0}, 0};
    PyObject* edge = NULL;
    for (;;) {
        /* Closed, here or by another thread while the monitor waited: the monitor ends (an edge
         * found meanwhile is dropped with it). */
        if (self->board->board == NULL) {
            break;
        }
        /* Ctrl-C raises KeyboardInterrupt out of the loop, as it does anywhere in Python, and
         * the monitor ends with it. Ending the iteration quietly instead would run the code
         * after the loop as though the watching were done, and a script that starts its
         * monitor again in a loop could not be stopped at all. */
        if (PyErr_CheckSignals() < 0) {
            break;
        }
        if (slice.found) {
            edge = EdgeOf(self, &slice.edge);
            break;
        }
        if (!SendRequest(self->board, WaitForEdge, &slice)) {
            break;
        }
    }
    self->waiting = 0;
    if (edge == NULL) {
        /* Closed, interrupted or failed: what follows is StopIteration, as after a generator. */
        EndMonitor(self);
    }
    return edge;
}

static void Monitor_dealloc(PyObject* object) {
    MonitorObject* self = (MonitorObject*)object;
    /* A thread in __next__ holds the monitor, so none waits here. */
    fx2_monitor_stop(self->monitor);
    Py_XDECREF(self->board);
    Py_XDECREF(self->names);
    Py_TYPE(object)->tp_free(object);
}

static PyTypeObject MonitorType = {
    PyVarObject_HEAD_INIT(NULL, 0).tp_name = "fx2control.Monitor",
    .tp_basicsize = sizeof(MonitorObject),
    .tp_dealloc = Monitor_dealloc,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_doc =
        "The edges of lines, as Board.monitor() starts watching them: an iterator of Edge.\n\n"
        "The ports are read while a thread waits in next() (with the GIL let go), at the\n"
        "monitor's interval. The iteration ends when the board is closed, here or by\n"
        "another thread, and after a failed read, which raises as read() does. Ctrl-C\n"
        "raises KeyboardInterrupt and ends it too. One thread at a time may wait on it.",
    .tp_iter = PyObject_SelfIter,
    .tp_iternext = Monitor_next,
};

struct MonitorStart {
    const Lines* taken;
    int edges;
    uint64_t interval_ns;
    uint64_t debounce_ns;
    fx2_monitor* monitor;
};

static int StartMonitor(fx2_board* board, void* request) {
    struct MonitorStart* start = request;
    return fx2_monitor_start(board, start->taken->lines, start->taken->count, start->edges,
                             start->interval_ns, start->debounce_ns, &start->monitor);
}

/* edges='both', 'rising' or 'falling'. */
static int EdgesArgument(PyObject* given, int* edges) {
    if (given == NULL) {
        return 1;
    }
    if (!PyUnicode_Check(given)) {
        PyErr_Format(PyExc_TypeError, "edges is 'both', 'rising' or 'falling', not %.100s",
                     Py_TYPE(given)->tp_name);
        return 0;
    }
    static const struct {
        const char* name;
        int edges;
    } kinds[] = {
        {"both", FX2_EDGES_BOTH}, {"rising", FX2_EDGE_RISING}, {"falling", FX2_EDGE_FALLING}};
    for (size_t i = 0; i < sizeof kinds / sizeof kinds[0]; ++i) {
        if (PyUnicode_CompareWithASCIIString(given, kinds[i].name) == 0) {
            *edges = kinds[i].edges;
            return 1;
        }
    }
    PyErr_Format(PyExc_ValueError, "edges=%R: 'both', 'rising' or 'falling'", given);
    return 0;
}

/* A period in seconds, an int or a float, into nanoseconds. */
static int SecondsArgument(const char* keyword, PyObject* given, uint64_t* ns) {
    if (given == NULL) {
        return 1;
    }
    if (PyBool_Check(given) || !(PyFloat_Check(given) || PyLong_Check(given))) {
        PyErr_Format(PyExc_TypeError, "%s is in seconds, an int or a float, not %.100s", keyword,
                     Py_TYPE(given)->tp_name);
        return 0;
    }
    const double seconds = PyLong_Check(given) ? PyLong_AsDouble(given) : PyFloat_AS_DOUBLE(given);
    if (seconds == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
    } else if (seconds >= 0.0 && seconds * 1e9 < 9.2e18) {
        *ns = (uint64_t)llround(seconds * 1e9);
        return 1;
    }
    PyErr_Format(PyExc_ValueError, "%s=%R is no period: seconds, from 0 to 9.2e9", keyword, given);
    return 0;
}

const char board_monitor_doc[] =
    "monitor($self, line, /, *lines, edges='both', debounce=0.0, interval=0.01)\n--\n\n"
    "Watches lines for edges and returns a Monitor, an iterator of\n"
    "Edge(time_ns, line, edge):\n\n"
    "    for edge in b.monitor('button', edges='falling', debounce=0.02):\n"
    "        print(edge.line, edge.edge, edge.time_ns)\n\n"
    "The ports of the lines are read once now, for the levels at the start (no edge for\n"
    "them), and then every interval seconds while a thread waits for the next edge (0:\n"
    "as fast as the board answers). So a pulse shorter than the interval can be missed,\n"
    "and an edge's time is when the board was read, not when the pin changed. edges:\n"
    "'both', 'rising' or 'falling'. With debounce (seconds), a new level counts only\n"
    "once it has held that long. A line is as get() takes it, each named once.\n\n"
    "The iteration ends when the board is closed (also by another thread) and after a\n"
    "failed read, which raises as read() does; Ctrl-C raises KeyboardInterrupt, as\n"
    "anywhere in Python, and ends it too.\n\n"
    "Raises as read() does; ValueError or TypeError for a name that is no line, a line\n"
    "named twice, bad edges or a bad period, before anything is sent.";

PyObject* Board_monitor(PyObject* object, PyObject* const* args, Py_ssize_t count,
                        PyObject* keyword_names) {
    BoardObject* self = (BoardObject*)object;
    PyObject* keywords[3] = {NULL, NULL, NULL};
    static const char* const keyword_texts[3] = {"edges", "debounce", "interval"};
    const Py_ssize_t keyword_count = keyword_names != NULL ? PyTuple_GET_SIZE(keyword_names) : 0;
    for (Py_ssize_t k = 0; k < keyword_count; ++k) {
        PyObject* keyword = PyTuple_GET_ITEM(keyword_names, k);
        size_t which = 0;
        while (which < 3 && PyUnicode_CompareWithASCIIString(keyword, keyword_texts[which]) != 0) {
            ++which;
        }
        if (which == 3) {
            return PyErr_Format(PyExc_TypeError, "monitor() got an unexpected keyword argument %R",
                                keyword);
        }
        keywords[which] = args[count + k];
    }
    struct MonitorStart start = {NULL, FX2_EDGES_BOTH, DEFAULT_INTERVAL_NS, 0, NULL};
    if (!EdgesArgument(keywords[0], &start.edges) ||
        !SecondsArgument("debounce", keywords[1], &start.debounce_ns) ||
        !SecondsArgument("interval", keywords[2], &start.interval_ns)) {
        return NULL;
    }
    Lines taken = {NULL, NULL, NULL, 0};
    start.taken = &taken;
    MonitorObject* monitor = NULL;
    if (TakeNames(self, "monitor", args, count, &taken) && EachOnce(&taken)) {
        monitor = PyObject_New(MonitorObject, &MonitorType);
    }
    if (monitor != NULL) {
        monitor->board = NULL;
        monitor->monitor = NULL;
        monitor->names = Py_NewRef(taken.names);
        monitor->waiting = 0;
        if (SendRequest(self, StartMonitor, &start)) {
            monitor->board = (BoardObject*)Py_NewRef(object);
            monitor->monitor = start.monitor;
        } else {
            Py_CLEAR(monitor);
        }
    }
    FreeLines(&taken);
    return (PyObject*)monitor;
}

int AddLineTypes(PyObject* module) {
    rising_text = PyUnicode_InternFromString("rising");
    falling_text = PyUnicode_InternFromString("falling");
    if (rising_text == NULL || falling_text == NULL ||
        PyStructSequence_InitType2(&EdgeType, &edge_description) < 0 ||
        PyType_Ready(&MonitorType) < 0 ||
        PyModule_AddObjectRef(module, "Edge", (PyObject*)&EdgeType) < 0) {
        return -1;
    }
    return PyModule_AddObjectRef(module, "Monitor", (PyObject*)&MonitorType);
}
