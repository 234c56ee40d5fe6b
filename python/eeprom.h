/* A Board's boot EEPROM, and boot images apart from a board. */
#ifndef FX2CONTROL_PYTHON_EEPROM_H
#define FX2CONTROL_PYTHON_EEPROM_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* Board's methods, with their docstrings. */
PyObject* Board_eeprom_info(PyObject* object, PyObject* unused);
PyObject* Board_eeprom_read(PyObject* object, PyObject* args, PyObject* keywords);
PyObject* Board_eeprom_write(PyObject* object, PyObject* args, PyObject* keywords);
PyObject* Board_eeprom_verify(PyObject* object, PyObject* args, PyObject* keywords);
PyObject* Board_eeprom_flash(PyObject* object, PyObject* args, PyObject* keywords);
PyObject* Board_eeprom_erase(PyObject* object, PyObject* args, PyObject* keywords);
PyObject* Board_eeprom_next_boot(PyObject* object, PyObject* unused);
extern const char board_eeprom_info_doc[];
extern const char board_eeprom_read_doc[];
extern const char board_eeprom_write_doc[];
extern const char board_eeprom_verify_doc[];
extern const char board_eeprom_flash_doc[];
extern const char board_eeprom_erase_doc[];
extern const char board_eeprom_next_boot_doc[];

/* The module's functions build_image() and describe_image(). */
PyObject* BuildImage(PyObject* module, PyObject* args, PyObject* keywords);
PyObject* DescribeImage(PyObject* module, PyObject* contents);
extern const char build_image_doc[];
extern const char describe_image_doc[];

/* Readies EepromInfo and EepromContents and adds them to the module. 0, or -1 with an
 * exception set. */
int AddEepromTypes(PyObject* module);

#endif
