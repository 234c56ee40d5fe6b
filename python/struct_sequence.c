#include "struct_sequence.h"

PyObject* StructSequenceOf(PyTypeObject* type, PyObject** fields, Py_ssize_t count) {
    PyObject* made = PyStructSequence_New(type);
    int complete = made != NULL;
    for (Py_ssize_t i = 0; i < count; ++i) {
        complete = complete && fields[i] != NULL;
        if (made != NULL) {
            PyStructSequence_SetItem(made, i, fields[i]);
        } else {
            Py_XDECREF(fields[i]);
        }
    }
    if (!complete) {
        Py_XDECREF(made);
        return NULL;
    }
    return made;
}
