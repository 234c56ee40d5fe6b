#include "board_list.h"

#include <fx2control.h>
#include <string.h>

#include "errors.h"
#include "struct_sequence.h"

static PyStructSequence_Field board_info_fields[] = {
    {"index", "what board=index opens: boards are counted from 0 by bus, then port path"},
    {"path", "where it is plugged in, bus and port path such as '1-1.4'; board=path opens it"},
    {"vid", "its USB vendor ID"},
    {"pid", "its USB product ID"},
    {"product",
     "the product string it names itself with; '' when it has none (a blank chip), "
     "None when it could not be read"},
    {"serial", "its serial number string, or None when it has none or it could not be read"},
    {"name",
     "its name (its configuration's string, which fx2-control's firmware takes from its "
     "settings), or None when it has none or it could not be read"},
    {NULL, NULL},
};

static PyStructSequence_Desc board_info_description = {
    "fx2control.BoardInfo",
    "One attached board, as list_boards() finds it.",
    board_info_fields,
    7,
};

static PyTypeObject BoardInfoType;

int AddBoardInfoType(PyObject* module) {
    if (PyStructSequence_InitType2(&BoardInfoType, &board_info_description) < 0) {
        return -1;
    }
    return PyModule_AddObjectRef(module, "BoardInfo", (PyObject*)&BoardInfoType);
}

/* A string of the list, or None for NULL. */
static PyObject* TextOrNone(const char* text) {
    if (text == NULL) {
        return Py_NewRef(Py_None);
    }
    return PyUnicode_DecodeUTF8(text, (Py_ssize_t)strlen(text), "replace");
}

PyObject* BoardInfoOf(const struct fx2_board_info* listed) {
    PyObject* fields[] = {
        PyLong_FromUnsignedLong(listed->index),
        TextOrNone(listed->path),
        PyLong_FromLong(listed->vid),
        PyLong_FromLong(listed->pid),
        TextOrNone(listed->product),
        TextOrNone(listed->serial),
        TextOrNone(listed->name),
    };
    return StructSequenceOf(&BoardInfoType, fields, (Py_ssize_t)(sizeof fields / sizeof fields[0]));
}

const char list_boards_doc[] =
    "list_boards()\n--\n\n"
    "The attached boards, in the order their indexes count them, as BoardInfo entries.\n"
    "No request of the board's own is sent: each board is opened only to read its\n"
    "strings. An empty list when there are none; Error when the USB devices could not\n"
    "be listed, ValueError for a malformed FX2_CONTROL_USB_IDS.";

PyObject* ListBoards(PyObject* module, PyObject* unused) {
    (void)module;
    (void)unused;
    struct fx2_board_info* listed = NULL;
    size_t count = 0;
    PyThreadState* waiting = PyEval_SaveThread();
    const int code = fx2_list_boards(&listed, &count);
    PyEval_RestoreThread(waiting);
    if (code != FX2_OK) {
        return RaiseFailure(code);
    }
    PyObject* boards = PyList_New((Py_ssize_t)count);
    for (size_t i = 0; boards != NULL && i < count; ++i) {
        PyObject* info = BoardInfoOf(&listed[i]);
        if (info == NULL) {
            Py_CLEAR(boards);
        } else {
            PyList_SET_ITEM(boards, (Py_ssize_t)i, info);
        }
    }
    fx2_free_board_list(listed);
    return boards;
}
