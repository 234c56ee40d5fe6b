#include "arguments.h"

#include <fx2control.h>
#include <string.h>

enum Checked { NOT_AN_INT = -1, OUT_OF_RANGE = 0, IN_RANGE = 1 };

/* An int 0 to limit, in *number. A bool is no int here (True is 1 to Python, but writing it to a
 * port is a slip): NOT_AN_INT, with a TypeError naming what the argument must be. */
static enum Checked BoundedInt(PyObject* given, unsigned long limit, const char* must_be,
                               unsigned long* number) {
    if (!PyLong_Check(given) || PyBool_Check(given)) {
        PyErr_Format(PyExc_TypeError, "%s, not %.100s", must_be, Py_TYPE(given)->tp_name);
        return NOT_AN_INT;
    }
    int overflow = 0;
    const long signed_number = PyLong_AsLongAndOverflow(given, &overflow);
    if (overflow != 0 || signed_number < 0 || (unsigned long)signed_number > limit) {
        return OUT_OF_RANGE;
    }
    *number = (unsigned long)signed_number;
    return IN_RANGE;
}

int PortArgument(PyObject* given, unsigned int* port) {
    unsigned long number = FX2_PORT_COUNT;
    if (PyUnicode_Check(given)) {
        if (PyUnicode_GET_LENGTH(given) == 1) {
            const Py_UCS4 letter = PyUnicode_READ_CHAR(given, 0) & ~(Py_UCS4)0x20;
            if (letter >= 'A') {
                number = letter - 'A';
            }
        }
    } else if (BoundedInt(given, FX2_PORT_COUNT - 1, "port must be a letter 'A' to 'E' or an int",
                          &number) == NOT_AN_INT) {
        return 0;
    }
    if (number >= FX2_PORT_COUNT) {
        PyErr_Format(PyExc_ValueError, "%R is no port: ports are 'A' to 'E' or 0 to 4", given);
        return 0;
    }
    *port = (unsigned int)number;
    return 1;
}

int ValueArgument(PyObject* given, unsigned int* value) {
    unsigned long number = 0;
    switch (BoundedInt(given, 0xFF, "value must be an int", &number)) {
        case IN_RANGE:
            *value = (unsigned int)number;
            return 1;
        case OUT_OF_RANGE:
            PyErr_Format(PyExc_ValueError, "%R is no byte: a port takes 0 to 255", given);
            return 0;
        default:
            return 0;
    }
}

int ModeWordArgument(PyObject* given, unsigned int* word) {
    unsigned long number = 0;
    const enum Checked checked = BoundedInt(given, 0xFFFF, "mode must be an int or None", &number);
    if (checked == NOT_AN_INT) {
        return 0;
    }
    if (checked == IN_RANGE) {
        /* The library's rule for the word's fields; it reads decimal first. */
        char text[8];
        PyOS_snprintf(text, sizeof text, "%lu", number);
        if (fx2_parse_mode_word(text, word) == FX2_OK && *word == number) {
            return 1;
        }
    }
    PyErr_Format(PyExc_ValueError, "%R is no mode word: 0 to 0xFFFF with bit 13 clear", given);
    return 0;
}

int BoardArgument(PyObject* given, char* selector_text, const char** selector,
                  PyObject** description) {
    *selector = NULL;
    *description = NULL;
    if (given == Py_None) {
        return 1;
    }
    /* The library judges the selector's text, and says what one looks like. */
    selector_text[0] = '\0';
    if (PyUnicode_Check(given)) {
        Py_ssize_t length = 0;
        const char* text = PyUnicode_AsUTF8AndSize(given, &length);
        if (text == NULL) {
            return 0;
        }
        if ((size_t)length < FX2_SELECTOR_TEXT && strlen(text) == (size_t)length) {
            memcpy(selector_text, text, (size_t)length + 1);
        }
    } else {
        unsigned long index = 0;
        const enum Checked checked =
            BoundedInt(given, 0xFFFFFFFFul, "board must be None, an int or a str", &index);
        if (checked == NOT_AN_INT) {
            return 0;
        }
        if (checked == IN_RANGE) {
            PyOS_snprintf(selector_text, FX2_SELECTOR_TEXT, "%lu", index);
        }
    }
    if (fx2_check_selector(selector_text) != FX2_OK) {
        PyErr_Format(PyExc_ValueError, "board=%R is no board: %s", given, fx2_last_reason());
        return 0;
    }
    *description = PyUnicode_FromFormat("board=%R", given);
    if (*description == NULL) {
        return 0;
    }
    *selector = selector_text;
    return 1;
}
