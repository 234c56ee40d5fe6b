/* fx2control: the board from Python, through libfx2control. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <fx2control.h>

#include "board_list.h"
#include "board_object.h"
#include "board_state.h"
#include "eeprom.h"
#include "errors.h"
#include "lines.h"
#include "monitor.h"

/* The driver's sentence reaches the script as the exception's reason; a Python library prints
 * nothing of its own. */
static void KeepReasonsOffStandardError(const char* line, void* unused) {
    (void)line;
    (void)unused;
}

static PyMethodDef module_functions[] = {
    {"open", (PyCFunction)(void (*)(void))OpenBoard, METH_VARARGS | METH_KEYWORDS, open_doc},
    {"list_boards", ListBoards, METH_NOARGS, list_boards_doc},
    {"build_image", (PyCFunction)(void (*)(void))BuildImage, METH_VARARGS | METH_KEYWORDS,
     build_image_doc},
    {"describe_image", DescribeImage, METH_O, describe_image_doc},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    .m_name = "fx2control",
    .m_doc =
        "A USB input/output board built on an FX2-class USB microcontroller, from Python.\n\n"
        "    import fx2control\n\n"
        "    with fx2control.open() as b:      # the first board, sent the mode word 0x0954\n"
        "        b.write('B', 0x1F)\n"
        "        print(hex(b.read('A')))\n"
        "        b.set(B0=1)                   # one pin, the port's others kept\n"
        "        for edge in b.monitor('A3'):  # Edge(time_ns, line, edge)\n"
        "            print(edge.line, edge.edge)\n\n"
        "Every request goes through libfx2control, the library fx2ctl and the\n"
        "fx2-control window's board code share: the same selectors, mode word and reasons.\n"
        "A failed request raises Error (an OSError, with its errno) or one of its subclasses\n"
        "(NoBoard, AccessDenied, Refused, NoAnswer, Gone, Busy), whose reason is the\n"
        "library's own sentence; nothing is printed. Requests let other threads run while\n"
        "they wait for the board.",
    .m_size = -1,
    .m_methods = module_functions,
};

PyMODINIT_FUNC PyInit_fx2control(void) {
    PyObject* module = PyModule_Create(&module_definition);
    if (module == NULL) {
        return NULL;
    }
    if (AddExceptions(module) < 0 || AddBoardType(module) < 0 || AddBoardInfoType(module) < 0 ||
        AddLineTypes(module) < 0 || AddMonitorTypes(module) < 0 || AddBoardStateType(module) < 0 ||
        AddEepromTypes(module) < 0 ||
        PyModule_AddStringConstant(module, "__version__", fx2_version()) < 0) {
        Py_DECREF(module);
        return NULL;
    }
    fx2_set_log_handler(KeepReasonsOffStandardError, NULL);
    return module;
}
