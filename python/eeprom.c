/* The boot EEPROM from Python: Board.eeprom_info(), eeprom_read(), eeprom_write(),
 * eeprom_verify(), eeprom_flash(), eeprom_erase(), eeprom_next_boot(), and build_image() and
 * describe_image() for contents in memory. Each is one call of the library with the GIL let go;
 * a progress callable is called back with the GIL taken again, and what it raises is raised once
 * the call is over (the library writes on to the end, which leaves the part whole). write, flash
 * and erase want the bytes of a backup of this very board, as fx2ctl wants its file, or
 * force=True. */
#include "eeprom.h"

#include <fx2control.h>
#include <stdio.h>
#include <string.h>

#include "board_object.h"
#include "errors.h"
#include "lines.h"
#include "struct_sequence.h"

static PyStructSequence_Field eeprom_info_fields[] = {
    {"bus_address", "the part's I2C address: 0x50 (one-byte addresses) or 0x51 (two-byte)"},
    {"address_bytes", "1 or 2"},
    {"size", "its size in bytes"},
    {"page_size", "the most bytes the firmware writes to it at once"},
    {"found_at_power_up",
     "what the chip's boot ROM found at the board's last power-up: 0 no part, 1 a part with one "
     "address byte, 2 with two"},
    {"took_settings", "whether the firmware took a settings block from it at start"},
    {NULL, NULL},
};

static PyStructSequence_Desc eeprom_info_description = {
    "fx2control.EepromInfo",
    "The board's boot EEPROM, as Board.eeprom_info() finds it.",
    eeprom_info_fields,
    6,
};

static PyStructSequence_Field eeprom_contents_fields[] = {
    {"boot",
     "what the chip does at power-up: 'blank' (it enumerates as a blank chip), 'ids' (a C0 "
     "image: with the IDs below), 'firmware' (a C2 image: it loads and runs it), 'broken' (it "
     "would not start; reason says why)"},
    {"vid", "the header's USB vendor ID"},
    {"pid", "the header's USB product ID"},
    {"did", "the header's device release"},
    {"config", "the header's config byte"},
    {"records", "'firmware': its records, the one that lets the CPU run among them"},
    {"loaded", "'firmware': the bytes the records load"},
    {"length", "where the image ends, its settings block included"},
    {"serial", "the settings block's serial number ('' for none), or None without settings"},
    {"name", "the settings block's name ('' for none), or None without settings"},
    {"power_on",
     "the lines that are outputs at power-up with their levels, {'B0': 1, ...}, or None "
     "without settings"},
    {"reason", "'broken': why the chip would not start; else None"},
    {NULL, NULL},
};

static PyStructSequence_Desc eeprom_contents_description = {
    "fx2control.EepromContents",
    "What a part's contents make the board do at its next power-up.",
    eeprom_contents_fields,
    12,
};

static PyTypeObject EepromInfoType;
static PyTypeObject EepromContentsType;

int AddEepromTypes(PyObject* module) {
    if (PyStructSequence_InitType2(&EepromInfoType, &eeprom_info_description) < 0 ||
        PyStructSequence_InitType2(&EepromContentsType, &eeprom_contents_description) < 0 ||
        PyModule_AddObjectRef(module, "EepromInfo", (PyObject*)&EepromInfoType) < 0) {
        return -1;
    }
    return PyModule_AddObjectRef(module, "EepromContents", (PyObject*)&EepromContentsType);
}

static PyObject* Text(const char* text) {
    return PyUnicode_DecodeUTF8(text, (Py_ssize_t)strlen(text), "replace");
}

static PyObject* PowerOnDict(const struct fx2_power_on* power_on) {
    PyObject* lines = PyDict_New();
    for (unsigned port = 0; lines != NULL && port < FX2_PORT_COUNT; ++port) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((power_on->outputs[port] & 1u << bit) == 0) {
                continue;
            }
            char name[3];
            LineText(FX2_LINE(port, bit), name);
            PyObject* level = PyLong_FromUnsignedLong((power_on->levels[port] >> bit) & 1u);
            if (level == NULL || PyDict_SetItemString(lines, name, level) < 0) {
                Py_CLEAR(lines);
            }
            Py_XDECREF(level);
        }
    }
    return lines;
}

/* The description as Python sees it; reason: fx2_last_reason() as the describing left it. */
static PyObject* ContentsOf(const struct fx2_eeprom_contents* contents, const char* reason) {
    static const char* const kBoots[] = {"blank", "ids", "firmware", "broken"};
    const int settings = contents->has_settings;
    PyObject* fields[] = {
        PyUnicode_InternFromString(kBoots[contents->boot]),
        PyLong_FromUnsignedLong(contents->vid),
        PyLong_FromUnsignedLong(contents->pid),
        PyLong_FromUnsignedLong(contents->did),
        PyLong_FromUnsignedLong(contents->config),
        PyLong_FromSize_t(contents->records),
        PyLong_FromSize_t(contents->loaded),
        PyLong_FromSize_t(contents->length),
        settings ? Text(contents->serial) : Py_NewRef(Py_None),
        settings ? Text(contents->name) : Py_NewRef(Py_None),
        settings ? PowerOnDict(&contents->power_on) : Py_NewRef(Py_None),
        contents->boot == FX2_BOOT_BROKEN ? Text(reason) : Py_NewRef(Py_None),
    };
    return StructSequenceOf(&EepromContentsType, fields, 12);
}

/* A progress callable and what it raised, if it did. */
struct Progress {
    PyObject* callable; /* or NULL */
    PyObject* raised;   /* the exception's type, NULL while none was raised */
    PyObject* value;
    PyObject* traceback;
};

static void TellProgress(const char* doing, size_t done, size_t total, void* user_data) {
    struct Progress* progress = user_data;
    if (progress->callable == NULL || progress->raised != NULL) {
        return;
    }
    /* On the thread that made the call, which let the GIL go for it. */
    const PyGILState_STATE state = PyGILState_Ensure();
    PyObject* returned = PyObject_CallFunction(progress->callable, "snn", doing, (Py_ssize_t)done,
                                               (Py_ssize_t)total);
    if (returned == NULL) {
        PyErr_Fetch(&progress->raised, &progress->value, &progress->traceback);
    }
    Py_XDECREF(returned);
    PyGILState_Release(state);
}

/* Whatever the call returned, the progress callable's exception comes first. */
static int RaiseProgress(struct Progress* progress, int done) {
    if (progress->raised != NULL) {
        if (done) {
            PyErr_Restore(progress->raised, progress->value, progress->traceback);
        } else {
            Py_DECREF(progress->raised);
            Py_XDECREF(progress->value);
            Py_XDECREF(progress->traceback);
        }
        progress->raised = NULL;
        return 0;
    }
    return done;
}

static int TakeProgress(PyObject* given, struct Progress* progress) {
    *progress = (struct Progress){NULL, NULL, NULL, NULL};
    if (given == NULL || given == Py_None) {
        return 1;
    }
    if (!PyCallable_Check(given)) {
        PyErr_Format(PyExc_TypeError, "progress is a callable (doing, done, total), not %.100s",
                     Py_TYPE(given)->tp_name);
        return 0;
    }
    progress->callable = given;
    return 1;
}

/* What one EEPROM call takes and gives back. */
struct EepromCall {
    struct Progress progress;
    const unsigned char* contents;
    size_t length;
    const unsigned char* backup; /* NULL: force */
    size_t backup_length;
    const char* firmware;
    struct fx2_eeprom_settings settings;
    size_t offset;
    unsigned char* read;
    size_t difference;
    int same;
    struct fx2_eeprom_part part;
    struct fx2_eeprom_contents described;
    char reason[512];
};

static int Info(fx2_board* board, void* request) {
    return fx2_eeprom_info(board, &((struct EepromCall*)request)->part);
}

const char board_eeprom_info_doc[] =
    "eeprom_info($self, /)\n--\n\n"
    "The board's boot EEPROM as its firmware found it, an EepromInfo, or None when the\n"
    "board has none (no part answers on its I2C bus).\n\n"
    "Raises NotOffered on a board whose firmware does not offer the EEPROM, else as\n"
    "read() does.";

PyObject* Board_eeprom_info(PyObject* object, PyObject* unused) {
    (void)unused;
    struct EepromCall call = {0};
    if (!SendRequest((BoardObject*)object, Info, &call)) {
        return NULL;
    }
    if (call.part.bus_address == 0) {
        Py_RETURN_NONE;
    }
    PyObject* fields[] = {
        PyLong_FromUnsignedLong(call.part.bus_address),
        PyLong_FromUnsignedLong(call.part.address_bytes),
        PyLong_FromSize_t(call.part.size),
        PyLong_FromUnsignedLong(call.part.page_size),
        PyLong_FromUnsignedLong(call.part.found_at_power_up),
        PyBool_FromLong(call.part.took_settings),
    };
    return StructSequenceOf(&EepromInfoType, fields, 6);
}

static int ReadPart(fx2_board* board, void* request) {
    struct EepromCall* call = request;
    if (call->length == 0) {
        /* The whole part: its size first. */
        struct fx2_eeprom_part part;
        const int code = fx2_eeprom_info(board, &part);
        if (code != FX2_OK) {
            return code;
        }
        call->length = part.size != 0 ? part.size : 1; /* the library's words for no part */
    }
    call->read = PyMem_RawMalloc(call->length);
    if (call->read == NULL) {
        return FX2_ERROR_NO_RESOURCES;
    }
    return fx2_eeprom_read(board, call->offset, call->read, call->length, TellProgress,
                           &call->progress);
}

const char board_eeprom_read_doc[] =
    "eeprom_read($self, /, offset=0, length=None, *, progress=None)\n--\n\n"
    "Reads the part and returns its bytes: by default the whole of it, a backup that\n"
    "eeprom_write() puts back and that eeprom_write(), eeprom_flash() and eeprom_erase()\n"
    "take as backup=. progress, a callable, is called with ('reading', done, total) after\n"
    "each request of 64 bytes.\n\n"
    "Raises NotOffered for a board without a part or whose firmware does not offer it,\n"
    "ValueError for bytes past the part's end, else as read() does.";

PyObject* Board_eeprom_read(PyObject* object, PyObject* args, PyObject* keywords) {
    static char* names[] = {"offset", "length", "progress", NULL};
    Py_ssize_t offset = 0;
    PyObject* length_given = Py_None;
    PyObject* progress_given = Py_None;
    if (!PyArg_ParseTupleAndKeywords(args, keywords, "|nO$O:eeprom_read", names, &offset,
                                     &length_given, &progress_given)) {
        return NULL;
    }
    struct EepromCall call = {0};
    Py_ssize_t length = 0;
    if (length_given != Py_None) {
        length = PyLong_AsSsize_t(length_given);
        if (length == -1 && PyErr_Occurred()) {
            return NULL;
        }
        if (length <= 0) {
            return PyErr_Format(PyExc_ValueError, "length is 1 or more, not %zd", length);
        }
    }
    if (offset < 0) {
        return PyErr_Format(PyExc_ValueError, "offset is 0 or more, not %zd", offset);
    }
    if (!TakeProgress(progress_given, &call.progress)) {
        return NULL;
    }
    call.offset = (size_t)offset;
    call.length = (size_t)length;
    const int done = SendRequest((BoardObject*)object, ReadPart, &call);
    PyObject* read =
        RaiseProgress(&call.progress, done)
            ? PyBytes_FromStringAndSize((const char*)call.read, (Py_ssize_t)call.length)
            : NULL;
    PyMem_RawFree(call.read);
    return read;
}

/* A bytes-like argument into *buffer; 0 with TypeError. */
static int TakeBytes(PyObject* given, const char* what, Py_buffer* buffer) {
    if (PyObject_GetBuffer(given, buffer, PyBUF_SIMPLE) < 0) {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "%s is bytes (or another bytes-like object), not %.100s",
                     what, Py_TYPE(given)->tp_name);
        return 0;
    }
    return 1;
}

/* backup= and force=: 1 with the backup's bytes in *buffer (none for force), or 0 with the
 * exception. */
static int TakeBackup(const char* method, PyObject* backup, int force, Py_buffer* buffer,
                      struct EepromCall* call) {
    buffer->obj = NULL;
    if (backup != Py_None && force) {
        PyErr_Format(PyExc_ValueError, "%s() takes backup= or force=True, not both", method);
        return 0;
    }
    if (backup == Py_None && !force) {
        PyErr_Format(PyExc_ValueError,
                     "%s() overwrites what the board's EEPROM holds: pass backup=, the bytes "
                     "eeprom_read() gave of this board, or force=True",
                     method);
        return 0;
    }
    if (backup != Py_None) {
        if (!TakeBytes(backup, "backup", buffer)) {
            return 0;
        }
        call->backup = buffer->buf;
        call->backup_length = (size_t)buffer->len;
    }
    return 1;
}

static int CheckBackup(fx2_board* board, struct EepromCall* call) {
    return call->backup == NULL ? FX2_OK
                                : fx2_eeprom_check_backup(board, call->backup, call->backup_length,
                                                          TellProgress, &call->progress);
}

/* After a write: what the board does at its next power-up with what it now holds. */
static int DescribeWritten(struct EepromCall* call, int code) {
    if (code == FX2_OK) {
        fx2_eeprom_describe(call->contents, call->length, &call->described);
        snprintf(call->reason, sizeof call->reason, "%s", fx2_last_reason());
    }
    return code;
}

static int WritePart(fx2_board* board, void* request) {
    struct EepromCall* call = request;
    int code = CheckBackup(board, call);
    if (code == FX2_OK) {
        code = fx2_eeprom_write(board, call->contents, call->length, TellProgress, &call->progress);
    }
    return DescribeWritten(call, code);
}

static int ErasePart(fx2_board* board, void* request) {
    struct EepromCall* call = request;
    int code = CheckBackup(board, call);
    if (code == FX2_OK) {
        code = fx2_eeprom_erase(board, TellProgress, &call->progress);
    }
    if (code == FX2_OK) {
        call->described = (struct fx2_eeprom_contents){.boot = FX2_BOOT_BLANK};
    }
    return code;
}

static PyObject* Written(BoardObject* self, LibraryCall library_call, struct EepromCall* call) {
    const int done = RaiseProgress(&call->progress, SendRequest(self, library_call, call));
    return done ? ContentsOf(&call->described, call->reason) : NULL;
}

const char board_eeprom_write_doc[] =
    "eeprom_write($self, contents, /, *, backup=None, force=False, progress=None)\n--\n\n"
    "Writes contents (bytes) to the part from byte 0, in the order that keeps a board\n"
    "losing its power half-way from booting half of it (it comes up as a blank chip), reads\n"
    "it all back, and returns what the board does at its next power-up, an EepromContents.\n"
    "contents is a boot image that fits the part (its first byte 0xC0, or 0xC2 with whole\n"
    "records) or the whole part as eeprom_read() gave it.\n\n"
    "backup is what eeprom_read() gave of this very board, checked against the part first\n"
    "(ValueError, nothing written, when it is not what the part holds); or force=True.\n"
    "progress, a callable, is called with (doing, done, total): 'writing', then 'reading\n"
    "back'.\n\n"
    "Raises ValueError for contents that are no image or do not fit, nothing written;\n"
    "Error when what was read back differs (the part may be write-protected); else as\n"
    "eeprom_read() does.";

PyObject* Board_eeprom_write(PyObject* object, PyObject* args, PyObject* keywords) {
    static char* names[] = {"", "backup", "force", "progress", NULL};
    PyObject* contents = NULL;
    PyObject* backup = Py_None;
    int force = 0;
    PyObject* progress = Py_None;
    if (!PyArg_ParseTupleAndKeywords(args, keywords, "O|$OpO:eeprom_write", names, &contents,
                                     &backup, &force, &progress)) {
        return NULL;
    }
    struct EepromCall call = {0};
    Py_buffer image = {0};
    Py_buffer kept = {0};
    if (!TakeProgress(progress, &call.progress) || !TakeBytes(contents, "contents", &image)) {
        return NULL;
    }
    PyObject* written = NULL;
    if (TakeBackup("eeprom_write", backup, force, &kept, &call)) {
        call.contents = image.buf;
        call.length = (size_t)image.len;
        written = Written((BoardObject*)object, WritePart, &call);
    }
    PyBuffer_Release(&image);
    if (kept.obj != NULL) {
        PyBuffer_Release(&kept);
    }
    return written;
}

const char board_eeprom_erase_doc[] =
    "eeprom_erase($self, /, *, backup=None, force=False, progress=None)\n--\n\n"
    "Makes the whole part blank (every byte 0xFF), byte 0 first, and reads it back: the\n"
    "board comes up as a blank chip. backup, force and progress as eeprom_write() takes\n"
    "them; raises as it does.";

PyObject* Board_eeprom_erase(PyObject* object, PyObject* args, PyObject* keywords) {
    static char* names[] = {"backup", "force", "progress", NULL};
    PyObject* backup = Py_None;
    int force = 0;
    PyObject* progress = Py_None;
    if (!PyArg_ParseTupleAndKeywords(args, keywords, "|$OpO:eeprom_erase", names, &backup, &force,
                                     &progress)) {
        return NULL;
    }
    struct EepromCall call = {0};
    Py_buffer kept = {0};
    if (!TakeProgress(progress, &call.progress) ||
        !TakeBackup("eeprom_erase", backup, force, &kept, &call)) {
        return NULL;
    }
    PyObject* erased = Written((BoardObject*)object, ErasePart, &call);
    if (kept.obj != NULL) {
        PyBuffer_Release(&kept);
    }
    return erased;
}

static int VerifyPart(fx2_board* board, void* request) {
    struct EepromCall* call = request;
    call->same = fx2_eeprom_verify(board, call->contents, call->length, &call->difference,
                                   TellProgress, &call->progress);
    return call->same < 0 ? call->same : FX2_OK;
}

const char board_eeprom_verify_doc[] =
    "eeprom_verify($self, contents, /, *, progress=None)\n--\n\n"
    "Whether the part holds contents (bytes) from byte 0: True or False.\n\n"
    "Raises as eeprom_read() does.";

PyObject* Board_eeprom_verify(PyObject* object, PyObject* args, PyObject* keywords) {
    static char* names[] = {"", "progress", NULL};
    PyObject* contents = NULL;
    PyObject* progress = Py_None;
    if (!PyArg_ParseTupleAndKeywords(args, keywords, "O|$O:eeprom_verify", names, &contents,
                                     &progress)) {
        return NULL;
    }
    struct EepromCall call = {0};
    Py_buffer image = {0};
    if (!TakeProgress(progress, &call.progress) || !TakeBytes(contents, "contents", &image)) {
        return NULL;
    }
    call.contents = image.buf;
    call.length = (size_t)image.len;
    const int done =
        RaiseProgress(&call.progress, SendRequest((BoardObject*)object, VerifyPart, &call));
    PyBuffer_Release(&image);
    return done ? PyBool_FromLong(call.same == 1) : NULL;
}

static int Describe(fx2_board* board, void* request) {
    struct EepromCall* call = request;
    const int code = fx2_eeprom_next_boot(board, &call->described);
    snprintf(call->reason, sizeof call->reason, "%s", fx2_last_reason());
    return code;
}

const char board_eeprom_next_boot_doc[] =
    "eeprom_next_boot($self, /)\n--\n\n"
    "What the board does at its next power-up with what its part holds now, an\n"
    "EepromContents, read as the chip's boot ROM reads the part.\n\n"
    "Raises as eeprom_read() does.";

PyObject* Board_eeprom_next_boot(PyObject* object, PyObject* unused) {
    (void)unused;
    struct EepromCall call = {0};
    if (!SendRequest((BoardObject*)object, Describe, &call)) {
        return NULL;
    }
    return ContentsOf(&call.described, call.reason);
}

/* power_on={'B0': 1, 'relay1': 'input'}: each line an output at power-up driving its level, or
 * an input; names as the lines file names them. 1, or 0 with the exception. */
static int TakePowerOn(PyObject* given, const fx2_line_names* names,
                       struct fx2_power_on* power_on) {
    if (given == Py_None) {
        return 1;
    }
    if (!PyDict_Check(given)) {
        PyErr_Format(PyExc_TypeError, "power_on is a dict of lines and levels, not %.100s",
                     Py_TYPE(given)->tp_name);
        return 0;
    }
    uint64_t named = 0;
    Py_ssize_t position = 0;
    PyObject* name = NULL;
    PyObject* level = NULL;
    while (PyDict_Next(given, &position, &name, &level)) {
        const char* text = PyUnicode_Check(name) ? PyUnicode_AsUTF8(name) : NULL;
        unsigned int line = 0;
        if (text == NULL) {
            if (!PyErr_Occurred()) {
                PyErr_Format(PyExc_TypeError, "a line of power_on is a str, not %.100s",
                             Py_TYPE(name)->tp_name);
            }
            return 0;
        }
        if (fx2_line_find(names, text, &line) != FX2_OK) {
            PyErr_Format(PyExc_ValueError, "%R is no line: %s", name, fx2_last_reason());
            return 0;
        }
        if ((named & UINT64_C(1) << line) != 0) {
            char spelt[3];
            LineText(line, spelt);
            PyErr_Format(PyExc_ValueError, "line %s named twice in power_on", spelt);
            return 0;
        }
        named |= UINT64_C(1) << line;
        const uint8_t bit = (uint8_t)(1u << line % 8);
        if (PyUnicode_Check(level) && PyUnicode_CompareWithASCIIString(level, "input") == 0) {
            continue;
        }
        if (level != Py_True && level != Py_False &&
            !(PyLong_Check(level) && (PyLong_AsLong(level) == 0 || PyLong_AsLong(level) == 1))) {
            PyErr_Clear();
            PyErr_Format(PyExc_ValueError,
                         "%R is no level at power-up for %R: 0 or 1 (or False or True), or "
                         "'input'",
                         level, name);
            return 0;
        }
        power_on->outputs[line / 8] |= bit;
        if (PyObject_IsTrue(level)) {
            power_on->levels[line / 8] |= bit;
        }
    }
    return 1;
}

/* serial=, name=, power_on= and firmware= of build_image() and eeprom_flash(), into call; the
 * strings hold on to what the script gave until FreeSettings. */
struct SettingsArguments {
    PyObject* serial;
    PyObject* name;
    PyObject* power_on;
    PyObject* firmware;
    PyObject* firmware_path; /* its file system bytes, or NULL */
};

static int TakeSettings(struct SettingsArguments* given, const fx2_line_names* names,
                        struct EepromCall* call) {
    given->firmware_path = NULL;
    const struct {
        PyObject* value;
        const char** into;
        const char* what;
    } strings[] = {{given->serial, &call->settings.serial, "serial"},
                   {given->name, &call->settings.name, "name"}};
    for (size_t i = 0; i < 2; ++i) {
        if (strings[i].value == Py_None) {
            continue;
        }
        if (!PyUnicode_Check(strings[i].value)) {
            PyErr_Format(PyExc_TypeError, "%s is a str, not %.100s", strings[i].what,
                         Py_TYPE(strings[i].value)->tp_name);
            return 0;
        }
        Py_ssize_t length = 0;
        *strings[i].into = PyUnicode_AsUTF8AndSize(strings[i].value, &length);
        if (*strings[i].into == NULL) {
            return 0;
        }
        if (strlen(*strings[i].into) != (size_t)length) {
            PyErr_Format(PyExc_ValueError, "%s holds a NUL", strings[i].what);
            return 0;
        }
    }
    if (given->firmware != Py_None) {
        if (!PyUnicode_FSConverter(given->firmware, &given->firmware_path)) {
            return 0;
        }
        call->firmware = PyBytes_AS_STRING(given->firmware_path);
    }
    return TakePowerOn(given->power_on, names, &call->settings.power_on);
}

static int Flash(fx2_board* board, void* request) {
    struct EepromCall* call = request;
    unsigned char* image = NULL;
    size_t length = 0;
    /* Built first: a bad setting or firmware sends nothing. */
    int code = fx2_eeprom_build_image(call->firmware, &call->settings, &image, &length);
    if (code == FX2_OK) {
        code = CheckBackup(board, call);
    }
    if (code == FX2_OK) {
        code = fx2_eeprom_write(board, image, length, TellProgress, &call->progress);
        call->contents = image;
        call->length = length;
        DescribeWritten(call, code);
    }
    fx2_eeprom_free_image(image);
    return code;
}

const char board_eeprom_flash_doc[] =
    "eeprom_flash($self, /, serial=None, name=None, power_on=None, firmware=None, *,\n"
    "             backup=None, force=False, progress=None)\n--\n\n"
    "Writes fx2-control's firmware to the part as a C2 image the chip boots from, with a\n"
    "settings block it reads at start, as eeprom_write() writes, and returns what the board\n"
    "does at its next power-up:\n\n"
    "    backup = b.eeprom_read()\n"
    "    b.eeprom_flash(serial='RIG1', name='bench 2', power_on={'B0': 1, 'relay1': 0},\n"
    "                   backup=backup)\n\n"
    "serial: its serial number (1 to 126 of A-Z a-z 0-9 - . _ : + = @ #), which list_boards()\n"
    "shows, open(board='serial:RIG1') opens it by and udev names it by; name: its name, any\n"
    "text but control characters; power_on: lines (names as get() takes them) that are\n"
    "outputs at power-up, with their levels, or 'input'. firmware: an Intel HEX file, by\n"
    "default the installed fx2-control-firmware.ihx.\n\n"
    "Raises ValueError for a setting refused, a firmware that cannot be read or an image\n"
    "that does not fit, nothing written; else as eeprom_write() does.";

PyObject* Board_eeprom_flash(PyObject* object, PyObject* args, PyObject* keywords) {
    static char* names[] = {"serial", "name",  "power_on", "firmware",
                            "backup", "force", "progress", NULL};
    struct SettingsArguments given = {Py_None, Py_None, Py_None, Py_None, NULL};
    PyObject* backup = Py_None;
    int force = 0;
    PyObject* progress = Py_None;
    if (!PyArg_ParseTupleAndKeywords(args, keywords, "|OOOO$OpO:eeprom_flash", names, &given.serial,
                                     &given.name, &given.power_on, &given.firmware, &backup, &force,
                                     &progress)) {
        return NULL;
    }
    BoardObject* self = (BoardObject*)object;
    struct EepromCall call = {0};
    Py_buffer kept = {0};
    int failed = 0;
    const fx2_line_names* line_names =
        given.power_on != Py_None ? BoardLineNames(self, &failed) : NULL;
    PyObject* flashed = NULL;
    if (!failed && TakeProgress(progress, &call.progress) &&
        TakeSettings(&given, line_names, &call) &&
        TakeBackup("eeprom_flash", backup, force, &kept, &call)) {
        flashed = Written(self, Flash, &call);
    }
    Py_XDECREF(given.firmware_path);
    if (kept.obj != NULL) {
        PyBuffer_Release(&kept);
    }
    return flashed;
}

const char build_image_doc[] =
    "build_image(serial=None, name=None, power_on=None, firmware=None)\n--\n\n"
    "The C2 image Board.eeprom_flash() writes, as bytes, without a board: the firmware in\n"
    "records of at most 1,023 bytes inside the chip's RAM, the record that lets its CPU\n"
    "run last, then the settings block. The arguments as eeprom_flash() takes them, but\n"
    "power_on names lines 'A0' to 'E7' alone.\n\n"
    "Raises ValueError for a setting refused or a firmware that cannot be read.";

PyObject* BuildImage(PyObject* module, PyObject* args, PyObject* keywords) {
    (void)module;
    static char* names[] = {"serial", "name", "power_on", "firmware", NULL};
    struct SettingsArguments given = {Py_None, Py_None, Py_None, Py_None, NULL};
    if (!PyArg_ParseTupleAndKeywords(args, keywords, "|OOOO:build_image", names, &given.serial,
                                     &given.name, &given.power_on, &given.firmware)) {
        return NULL;
    }
    struct EepromCall call = {0};
    PyObject* built = NULL;
    if (TakeSettings(&given, NULL, &call)) {
        unsigned char* image = NULL;
        size_t length = 0;
        PyThreadState* waiting = PyEval_SaveThread();
        const int code = fx2_eeprom_build_image(call.firmware, &call.settings, &image, &length);
        PyEval_RestoreThread(waiting);
        built = code == FX2_OK ? PyBytes_FromStringAndSize((const char*)image, (Py_ssize_t)length)
                               : RaiseFailure(code);
        fx2_eeprom_free_image(image);
    }
    Py_XDECREF(given.firmware_path);
    return built;
}

const char describe_image_doc[] =
    "describe_image(contents, /)\n--\n\n"
    "What contents (bytes, from a part's byte 0: a file, or what eeprom_read() gave) make\n"
    "the board do at power-up, an EepromContents.";

PyObject* DescribeImage(PyObject* module, PyObject* contents) {
    (void)module;
    Py_buffer image = {0};
    if (!TakeBytes(contents, "contents", &image)) {
        return NULL;
    }
    struct fx2_eeprom_contents described;
    fx2_eeprom_describe(image.buf, (size_t)image.len, &described);
    PyBuffer_Release(&image);
    return ContentsOf(&described, fx2_last_reason());
}
