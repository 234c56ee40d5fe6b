/* fx2control.Error and its subclasses: one for each way a board can fail that a script may want
 * to catch on its own. Each carries the library's code, the sentence that says why and, as an
 * OSError, the errno the system would give for it. */
#include "errors.h"

#include <errno.h>
#include <fx2control.h>
#include <string.h>

static PyObject* error_class;
static PyObject* no_board_class;
static PyObject* access_denied_class;
static PyObject* refused_class;
static PyObject* no_answer_class;
static PyObject* gone_class;
static PyObject* busy_class;
static PyObject* not_offered_class;

static PyObject* code_name;
static PyObject* reason_name;
static PyObject* errno_name;

struct ExceptionClass {
    PyObject** slot;
    const char* name;
    /* The library's code that raises it; Error takes the codes that have no class of their own. */
    int code;
    /* A class a script may already catch it by (a builtin, or Refused), or NULL. */
    PyObject** also;
    const char* doc;
};

static int AddException(PyObject* module, const struct ExceptionClass* made) {
    /* A class of the module's own (Refused) is an Error already, and the only base. */
    const int also_ours = made->also != NULL &&
                          PyType_IsSubtype((PyTypeObject*)*made->also, (PyTypeObject*)error_class);
    PyObject* bases = made->slot == &error_class ? PyTuple_Pack(1, PyExc_OSError)
                      : also_ours                ? PyTuple_Pack(1, *made->also)
                      : made->also != NULL       ? PyTuple_Pack(2, error_class, *made->also)
                                                 : PyTuple_Pack(1, error_class);
    /* Defaults for an exception a script makes itself; a raised one has its own. */
    PyObject* attributes = Py_BuildValue(
        "{sssN}", "reason", "", "code",
        made->slot == &error_class ? Py_NewRef(Py_None) : PyLong_FromLong(made->code));
    if (bases == NULL || attributes == NULL) {
        Py_XDECREF(bases);
        Py_XDECREF(attributes);
        return -1;
    }
    char qualified[64];
    PyOS_snprintf(qualified, sizeof qualified, "fx2control.%s", made->name);
    *made->slot = PyErr_NewExceptionWithDoc(qualified, made->doc, bases, attributes);
    Py_DECREF(bases);
    Py_DECREF(attributes);
    if (*made->slot == NULL) {
        return -1;
    }
    return PyModule_AddObjectRef(module, made->name, *made->slot);
}

int AddExceptions(PyObject* module) {
    static const struct ExceptionClass classes[] = {
        {&error_class, "Error", 0, NULL,
         "A request to the board, or finding or opening it, failed.\n\n"
         "code is the library's negative error code, reason the sentence that says why\n"
         "(also str(error)): the driver's own where it gave one."},
        {&no_board_class, "NoBoard", -2, NULL,
         "No attached board has the board's USB IDs, or none is where the board\n"
         "argument (or FX2_CONTROL_BOARD) points."},
        {&access_denied_class, "AccessDenied", -3, &PyExc_PermissionError,
         "The board's device file may not be opened: install the udev rule."},
        {&refused_class, "Refused", -4, NULL,
         "The board refused the request (it stalled it). The board stays usable."},
        {&no_answer_class, "NoAnswer", -5, &PyExc_TimeoutError,
         "The board did not answer within the driver's timeout of one second."},
        {&gone_class, "Gone", -6, NULL,
         "The board is gone (unplugged). Every later request on it fails the same way,\n"
         "sending nothing; close it and open it again once it is back."},
        {&busy_class, "Busy", -9, NULL,
         "Another program or driver holds the board (it claimed the device): close that one."},
        {&not_offered_class, "NotOffered", -10, &refused_class,
         "The board's firmware does not offer what the call needs (it answers the window's\n"
         "three requests alone): load fx2-control's firmware. The board stays usable; as\n"
         "the board would refuse it, it is a Refused too."},
    };
    code_name = PyUnicode_InternFromString("code");
    reason_name = PyUnicode_InternFromString("reason");
    errno_name = PyUnicode_InternFromString("errno");
    if (code_name == NULL || reason_name == NULL || errno_name == NULL) {
        return -1;
    }
    for (size_t i = 0; i < sizeof classes / sizeof classes[0]; ++i) {
        if (AddException(module, &classes[i]) < 0) {
            return -1;
        }
    }
    return 0;
}

static PyObject* ClassOf(int code) {
    switch (code) {
        case FX2_ERROR_INVALID_ARGUMENT:
            /* Only what the module cannot check before the call gets here: a malformed
             * FX2_CONTROL_BOARD, a line the library knows to be an input. */
            return PyExc_ValueError;
        case FX2_ERROR_NO_BOARD:
            return no_board_class;
        case FX2_ERROR_ACCESS:
            return access_denied_class;
        case FX2_ERROR_REFUSED:
            return refused_class;
        case FX2_ERROR_TIMEOUT:
            return no_answer_class;
        case FX2_ERROR_GONE:
            return gone_class;
        case FX2_ERROR_BUSY:
            return busy_class;
        case FX2_ERROR_NOT_OFFERED:
            return not_offered_class;
        default:
            return error_class;
    }
}

/* What the system says for the same failure: what a script that catches OSError looks at. */
static int ErrnoOf(int code) {
    switch (code) {
        case FX2_ERROR_NO_BOARD:
        case FX2_ERROR_GONE:
            return ENODEV;
        case FX2_ERROR_ACCESS:
            return EACCES;
        case FX2_ERROR_REFUSED:
            return EPIPE;
        case FX2_ERROR_TIMEOUT:
            return ETIMEDOUT;
        case FX2_ERROR_NO_RESOURCES:
            return ENOMEM;
        case FX2_ERROR_BUSY:
            return EBUSY;
        case FX2_ERROR_NOT_OFFERED:
            return EOPNOTSUPP;
        default:
            return EIO;
    }
}

PyObject* RaiseFailure(int code) {
    const char* sentence = fx2_last_reason();
    PyObject* reason = PyUnicode_DecodeUTF8(sentence, (Py_ssize_t)strlen(sentence), "replace");
    if (reason == NULL) {
        return NULL;
    }
    PyObject* raised = ClassOf(code);
    if (raised == PyExc_ValueError) {
        PyErr_SetObject(raised, reason);
        Py_DECREF(reason);
        return NULL;
    }
    /* errno alone, without strerror: str(error) stays the library's sentence. */
    PyObject* error = PyObject_CallOneArg(raised, reason);
    PyObject* code_value = PyLong_FromLong(code);
    PyObject* errno_value = PyLong_FromLong(ErrnoOf(code));
    if (error != NULL && code_value != NULL && errno_value != NULL &&
        PyObject_SetAttr(error, code_name, code_value) == 0 &&
        PyObject_SetAttr(error, reason_name, reason) == 0 &&
        PyObject_SetAttr(error, errno_name, errno_value) == 0) {
        PyErr_SetObject(raised, error);
    }
    Py_XDECREF(errno_value);
    Py_XDECREF(code_value);
    Py_XDECREF(error);
    Py_DECREF(reason);
    return NULL;
}

PyObject* RaiseNamesFailure(int code, int system_error, PyObject* path) {
    if (code != FX2_ERROR_INVALID_ARGUMENT || system_error == 0) {
        return RaiseFailure(code);
    }
    /* As open() says it: OSError picks FileNotFoundError, PermissionError, ... by the errno. */
    PyObject* said = PyUnicode_FromFormat("cannot read the line names: %s", strerror(system_error));
    PyObject* error =
        said != NULL ? PyObject_CallFunction(PyExc_OSError, "iOO", system_error, said, path) : NULL;
    if (error != NULL) {
        PyErr_SetObject((PyObject*)Py_TYPE(error), error);
    }
    Py_XDECREF(error);
    Py_XDECREF(said);
    return NULL;
}
