/* Edges. A Monitor holds the library's monitor, which finds the edges and debounces them; a
 * thread waits for the next one with the GIL let go, in slices, so that Ctrl-C and a close()
 * from another thread are seen within one. Its descriptor (fileno()) lets select and asyncio
 * wait for it beside a script's own. */
#include "monitor.h"

#include <fx2control.h>
#include <math.h>
#include <stdint.h>
#include <time.h>

#include "board_object.h"
#include "errors.h"
#include "lines.h"
#include "struct_sequence.h"

/* How long a monitor waits for an edge with the GIL let go before it looks again at signals and
 * at whether it or its board was closed: what Ctrl-C or another thread's close() waits at most,
 * beside a round of reads under way. */
#define MONITOR_SLICE_MS 50

#define DEFAULT_INTERVAL_NS 10000000u
#define NS_PER_MS 1000000u

static PyObject* rising_text;
static PyObject* falling_text;

static PyStructSequence_Field edge_fields[] = {
    {"time_ns",
     "when the read that saw the new level returned, in nanoseconds of the monotonic clock "
     "(time.monotonic_ns()); with debounce, when the level was first seen"},
    {"line", "the line as monitor() was given it"},
    {"edge", "'rising' or 'falling'"},
    {"realtime_ns",
     "the same moment on the wall clock, in nanoseconds since 1970 (time.time_ns()); not part "
     "of the tuple"},
    {NULL, NULL},
};

static PyStructSequence_Desc edge_description = {
    "fx2control.Edge",
    "A change of a line's level, as a Monitor finds it: a tuple (time_ns, line, edge), and\n"
    "realtime_ns by name.",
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
    /* A thread waits for an edge with the GIL let go: the library's monitor takes one at a time.
     * A close() meanwhile is left to that thread (close_asked), which ends it within a slice. */
    int waiting;
    int close_asked;
} MonitorObject;

static PyTypeObject MonitorType;

static void EndMonitor(MonitorObject* self) {
    fx2_monitor_stop(self->monitor);
    self->monitor = NULL;
    Py_CLEAR(self->board);
}

struct MonitorSlice {
    fx2_monitor* monitor;
    int timeout_ms;
    struct fx2_edge edge;
    int found;
};

static int WaitForEdge(fx2_board* board, void* request) {
    /* The monitor reads the board itself; SendRequest keeps it open until the wait is over. */
    (void)board;
    struct MonitorSlice* slice = request;
    const int code = fx2_monitor_read(slice->monitor, &slice->edge, slice->timeout_ms);
    slice->found = code == 1;
    return code < 0 ? code : FX2_OK;
}

static PyObject* EdgeOf(const MonitorObject* self, const struct fx2_edge* found) {
    /* realtime_ns last: a field by name only, past the tuple's three. */
    PyObject* fields[] = {
        PyLong_FromUnsignedLongLong(found->monotonic_ns),
        Py_NewRef(PyTuple_GET_ITEM(self->names, (Py_ssize_t)found->index)),
        Py_NewRef(found->kind == FX2_EDGE_RISING ? rising_text : falling_text),
        PyLong_FromUnsignedLongLong(found->realtime_ns),
    };
    return StructSequenceOf(&EdgeType, fields, 4);
}

static uint64_t MonotonicNs(void) {
    struct timespec now = {0, 0};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
}

/* What a wait for the next edge came to. */
enum Waited {
    EDGE_FOUND,   /* *edge holds it */
    TIME_RAN_OUT, /* none within the time */
    ENDED,        /* closed (it or its board) or, with an exception set, interrupted or failed */
};

/* Waits up to timeout_ns (UINT64_MAX: for ever, 0: only the round that is due) for the next
 * edge. Called with the monitor running and no other thread waiting on it. */
static enum Waited WaitForNext(MonitorObject* self, uint64_t timeout_ns, PyObject** edge) {
    const uint64_t started = MonotonicNs();
    const uint64_t deadline = timeout_ns > UINT64_MAX - started ? UINT64_MAX : started + timeout_ns;
    struct MonitorSlice slice = {self->monitor, 0, {0, 0, 0, 0, 0}, 0};
    self->waiting = 1;
    enum Waited waited = ENDED;
    for (int tried = 0;; tried = 1) {
        /* Closed, here or by another thread while the monitor waited: the monitor ends (an edge
         * found meanwhile is dropped with it). */
        if (self->close_asked || self->board->board == NULL) {
            break;
        }
        /* Ctrl-C raises KeyboardInterrupt, as it does anywhere in Python, and the monitor ends
         * with it. Ending the iteration quietly instead would run the code after the loop as
         * though the watching were done, and a script that starts its monitor again in a loop
         * could not be stopped at all. */
        if (PyErr_CheckSignals() < 0) {
            break;
        }
        if (slice.found) {
            *edge = EdgeOf(self, &slice.edge);
            waited = *edge != NULL ? EDGE_FOUND : ENDED;
            break;
        }
        const uint64_t now = MonotonicNs();
        if (tried && now >= deadline) {
            waited = TIME_RAN_OUT;
            break;
        }
        const uint64_t left_ms = (deadline - (now < deadline ? now : deadline)) / NS_PER_MS;
        slice.timeout_ms = left_ms < MONITOR_SLICE_MS ? (int)left_ms : MONITOR_SLICE_MS;
        if (!SendRequest(self->board, WaitForEdge, &slice)) {
            break;
        }
    }
    self->waiting = 0;
    return waited;
}

/* The monitor ready for a wait: 1, or 0 with ValueError (ended) or RuntimeError raised. */
static int ReadyToWait(const MonitorObject* self) {
    if (self->monitor == NULL) {
        PyErr_SetString(PyExc_ValueError, "the monitor is closed");
        return 0;
    }
    if (self->waiting) {
        PyErr_SetString(PyExc_RuntimeError, "the monitor is waiting in another thread already");
        return 0;
    }
    return 1;
}

static PyObject* Monitor_next(PyObject* object) {
    MonitorObject* self = (MonitorObject*)object;
    if (self->monitor == NULL) {
        return NULL;
    }
    if (!ReadyToWait(self)) {
        return NULL;
    }
    PyObject* edge = NULL;
    if (WaitForNext(self, UINT64_MAX, &edge) != EDGE_FOUND) {
        /* Closed, interrupted or failed: what follows is StopIteration, as after a generator. */
        EndMonitor(self);
    }
    return edge;
}

static int SecondsArgument(const char* keyword, PyObject* given, uint64_t* ns);

/* A timeout in seconds, None for none, into nanoseconds (UINT64_MAX: for ever). */
static int TimeoutArgument(PyObject* given, uint64_t* ns) {
    if (given == Py_None) {
        *ns = UINT64_MAX;
        return 1;
    }
    return SecondsArgument("timeout", given, ns);
}

static PyObject* Monitor_read(PyObject* object, PyObject* args, PyObject* keywords) {
    MonitorObject* self = (MonitorObject*)object;
    static char* names[] = {"timeout", NULL};
    PyObject* timeout_given = Py_None;
    uint64_t timeout_ns = UINT64_MAX;
    if (!PyArg_ParseTupleAndKeywords(args, keywords, "|O:read", names, &timeout_given) ||
        !TimeoutArgument(timeout_given, &timeout_ns) || !ReadyToWait(self)) {
        return NULL;
    }
    PyObject* edge = NULL;
    switch (WaitForNext(self, timeout_ns, &edge)) {
        case EDGE_FOUND:
            return edge;
        case TIME_RAN_OUT:
            Py_RETURN_NONE;
        case ENDED:
            break;
    }
    EndMonitor(self);
    if (!PyErr_Occurred()) {
        PyErr_SetString(PyExc_ValueError, "the monitor is closed");
    }
    return NULL;
}

static PyObject* Monitor_close(PyObject* object, PyObject* unused) {
    (void)unused;
    MonitorObject* self = (MonitorObject*)object;
    if (self->waiting) {
        /* The waiting thread holds the board and the library's monitor: it ends them. */
        self->close_asked = 1;
    } else {
        EndMonitor(self);
    }
    Py_RETURN_NONE;
}

static PyObject* Monitor_fileno(PyObject* object, PyObject* unused) {
    (void)unused;
    MonitorObject* self = (MonitorObject*)object;
    if (self->monitor == NULL || self->close_asked) {
        PyErr_SetString(PyExc_ValueError, "the monitor is closed");
        return NULL;
    }
    return PyLong_FromLong(fx2_monitor_fd(self->monitor));
}

static PyObject* Monitor_enter(PyObject* object, PyObject* unused) {
    (void)unused;
    if (((MonitorObject*)object)->monitor == NULL) {
        PyErr_SetString(PyExc_ValueError, "the monitor is closed");
        return NULL;
    }
    return Py_NewRef(object);
}

static PyObject* Monitor_exit(PyObject* object, PyObject* const* args, Py_ssize_t count) {
    (void)args;
    (void)count;
    return Monitor_close(object, NULL);
}

static PyObject* Monitor_get_closed(PyObject* object, void* unused) {
    (void)unused;
    const MonitorObject* self = (MonitorObject*)object;
    return PyBool_FromLong(self->monitor == NULL || self->close_asked);
}

static void Monitor_dealloc(PyObject* object) {
    MonitorObject* self = (MonitorObject*)object;
    /* A thread waiting on it holds the monitor, so none waits here. */
    fx2_monitor_stop(self->monitor);
    Py_XDECREF(self->board);
    Py_XDECREF(self->names);
    Py_TYPE(object)->tp_free(object);
}

static PyMethodDef monitor_methods[] = {
    {"read", (PyCFunction)(void (*)(void))Monitor_read, METH_VARARGS | METH_KEYWORDS,
     "read($self, /, timeout=None)\n--\n\n"
     "The next edge, waiting up to timeout seconds, an int or a float (None: for as long\n"
     "as it takes, 0: only the round of reads that is due), or None when none came in\n"
     "that time. Raises ValueError once the monitor or its board is closed (also\n"
     "meanwhile, by another thread), and as read() of a Board does when a read fails,\n"
     "which ends the monitor."},
    {"fileno", Monitor_fileno, METH_NOARGS,
     "fileno($self, /)\n--\n\n"
     "A descriptor that is readable while read(timeout=0) would not wait: an edge waits\n"
     "to be taken or a round of reads is due. For select() and asyncio's add_reader();\n"
     "do not read or close it. ValueError once closed."},
    {"close", Monitor_close, METH_NOARGS,
     "close($self, /)\n--\n\n"
     "Stops watching; the board stays open. Closing again does nothing. A thread waiting\n"
     "for an edge meanwhile stops within 50 ms (its iteration ends, its read() raises\n"
     "ValueError). A with block closes it at its end."},
    {"__enter__", Monitor_enter, METH_NOARGS,
     "__enter__($self, /)\n--\n\nThe monitor itself, for a with block; ValueError once closed."},
    {"__exit__", (PyCFunction)(void (*)(void))Monitor_exit, METH_FASTCALL,
     "__exit__($self, exc_type, exc_value, traceback, /)\n--\n\nCloses the monitor."},
    {NULL, NULL, 0, NULL},
};

static PyGetSetDef monitor_attributes[] = {
    {"closed", Monitor_get_closed, NULL, "True once the monitor has ended.", NULL},
    {NULL, NULL, NULL, NULL, NULL},
};

static PyTypeObject MonitorType = {
    PyVarObject_HEAD_INIT(NULL, 0).tp_name = "fx2control.Monitor",
    .tp_basicsize = sizeof(MonitorObject),
    .tp_dealloc = Monitor_dealloc,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_doc =
        "The edges of lines, as Board.monitor() starts watching them: an iterator of Edge,\n"
        "and read() with a timeout; use it in a with block.\n\n"
        "The board is read while a thread waits for an edge (with the GIL let go), at the\n"
        "monitor's interval. The iteration ends when the monitor or the board is closed,\n"
        "here or by another thread, and after a failed read, which raises as read() of a\n"
        "Board does. Ctrl-C raises KeyboardInterrupt and ends it too. One thread at a time\n"
        "may wait on it.\n\n"
        "With select or asyncio, wait for fileno() to be readable, then call read(timeout=0)\n"
        "until it returns None:\n\n"
        "    loop.add_reader(monitor.fileno(), lambda: [print(e) for e in\n"
        "                    iter(lambda: monitor.read(timeout=0), None)])",
    .tp_iter = PyObject_SelfIter,
    .tp_iternext = Monitor_next,
    .tp_methods = monitor_methods,
    .tp_getset = monitor_attributes,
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
    "Edge(time_ns, line, edge), with read(timeout) for one edge at a time:\n\n"
    "    with b.monitor('button', edges='falling', debounce=0.02) as presses:\n"
    "        for edge in presses:\n"
    "            print(edge.line, edge.edge, edge.time_ns)\n\n"
    "The lines are read once now, for the levels at the start (no edge for them), and\n"
    "then every interval seconds while a thread waits for the next edge (0: as fast as\n"
    "the board answers), each round one request where the board allows it. So a pulse\n"
    "shorter than the interval can be missed, and an edge's time is when the board was\n"
    "read, not when the pin changed. edges:\n"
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
        monitor->close_asked = 0;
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

int AddMonitorTypes(PyObject* module) {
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
