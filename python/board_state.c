/* Board.info(), Board.offers(), Board.state(): each one call of the library, as a request is. */
#include "board_state.h"

#include <fx2control.h>

#include "board_list.h"
#include "board_object.h"
#include "struct_sequence.h"

static PyStructSequence_Field board_state_fields[] = {
    {"levels",
     "each port's level, A to E, pin by pin what is on an input and the latch of an output"},
    {"latches", "each port's latch, A to E: what its pins drive as outputs and keep as inputs"},
    {"outputs", "each port's directions, A to E: a bit set, that pin is an output"},
    {"mode_word", "the last mode word the board received, from any program; 0 after power-up"},
    {NULL, NULL},
};

static PyStructSequence_Desc board_state_description = {
    "fx2control.BoardState",
    "The whole board at one moment, as Board.state() reads it in one request.",
    board_state_fields,
    4,
};

static PyTypeObject BoardStateType;

int AddBoardStateType(PyObject* module) {
    if (PyStructSequence_InitType2(&BoardStateType, &board_state_description) < 0) {
        return -1;
    }
    return PyModule_AddObjectRef(module, "BoardState", (PyObject*)&BoardStateType);
}

struct Described {
    struct fx2_board_info* info;
};

static int Describe(fx2_board* board, void* request) {
    return fx2_describe_board(board, &((struct Described*)request)->info);
}

const char board_info_doc[] =
    "info($self, /)\n--\n\n"
    "Which board this is, as a BoardInfo such as list_boards() gives: its index when it\n"
    "was opened, where it is plugged in, its USB IDs, and its product and serial number\n"
    "strings, read now with standard requests (none of the board's own).\n\n"
    "Raises Gone for a board unplugged, ValueError on a closed board.";

PyObject* Board_info(PyObject* object, PyObject* unused) {
    (void)unused;
    struct Described described = {NULL};
    if (!SendRequest((BoardObject*)object, Describe, &described)) {
        return NULL;
    }
    PyObject* info = BoardInfoOf(described.info);
    fx2_free_board_list(described.info);
    return info;
}

struct Offered {
    unsigned int offers;
};

static int Offers(fx2_board* board, void* request) {
    return fx2_board_offers(board, &((struct Offered*)request)->offers);
}

const char board_offers_doc[] =
    "offers($self, /)\n--\n\n"
    "What the board's firmware offers beyond the fx2-control window's three requests, a\n"
    "frozenset of 'change_pins' (set() and toggle() done on the board in one step),\n"
    "'directions' (set_direction()) and 'state' (state(), direction(), get() of several\n"
    "ports at once); empty for a board that offers only the three. The board is asked\n"
    "once while it is open.\n\n"
    "Raises as read() does.";

PyObject* Board_offers(PyObject* object, PyObject* unused) {
    (void)unused;
    struct Offered offered = {0};
    if (!SendRequest((BoardObject*)object, Offers, &offered)) {
        return NULL;
    }
    static const struct {
        unsigned int bit;
        const char* name;
    } kOffers[] = {
        {FX2_OFFERS_CHANGE_PINS, "change_pins"},
        {FX2_OFFERS_DIRECTIONS, "directions"},
        {FX2_OFFERS_STATE, "state"},
    };
    PyObject* names = PyFrozenSet_New(NULL);
    for (size_t i = 0; names != NULL && i < sizeof kOffers / sizeof kOffers[0]; ++i) {
        if ((offered.offers & kOffers[i].bit) == 0) {
            continue;
        }
        PyObject* name = PyUnicode_InternFromString(kOffers[i].name);
        if (name == NULL || PySet_Add(names, name) < 0) {
            Py_CLEAR(names);
        }
        Py_XDECREF(name);
    }
    return names;
}

static int ReadState(fx2_board* board, void* request) { return fx2_read_state(board, request); }

/* Five bytes, A to E, as a tuple of ints. */
static PyObject* PortsTuple(const uint8_t bytes[FX2_PORT_COUNT]) {
    return Py_BuildValue("(BBBBB)", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4]);
}

const char board_state_doc[] =
    "state($self, /)\n--\n\n"
    "The whole board at one moment, read in one request: a BoardState(levels, latches,\n"
    "outputs, mode_word), the first three a tuple of ports A to E each:\n\n"
    "    s = b.state()\n"
    "    print(hex(s.mode_word), s.outputs[1] & 1)   # 0x954 1: B0 is an output\n\n"
    "It shows what another program did to the board too.\n\n"
    "Raises NotOffered (a Refused) on a board whose firmware does not offer it, else as\n"
    "read() does.";

PyObject* Board_state(PyObject* object, PyObject* unused) {
    (void)unused;
    struct fx2_board_state state;
    if (!SendRequest((BoardObject*)object, ReadState, &state)) {
        return NULL;
    }
    PyObject* fields[] = {PortsTuple(state.levels), PortsTuple(state.latches),
                          PortsTuple(state.outputs), PyLong_FromUnsignedLong(state.mode_word)};
    return StructSequenceOf(&BoardStateType, fields, 4);
}
