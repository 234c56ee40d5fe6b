/* What a script hands the module, turned into what the library takes. Each check raises
 * TypeError or ValueError, naming the argument as the script wrote it, before anything is sent. */
#ifndef FX2CONTROL_PYTHON_ARGUMENTS_H
#define FX2CONTROL_PYTHON_ARGUMENTS_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* A port: 'A' to 'E' in either case, or 0 to 4. 1 with *port set, or 0 with an exception. */
int PortArgument(PyObject* given, unsigned int* port);

/* A byte for a port: an int 0 to 255. */
int ValueArgument(PyObject* given, unsigned int* value);

/* A mode word: an int 0 to 0xFFFF with bit 13 clear, by the library's rule. */
int ModeWordArgument(PyObject* given, unsigned int* word);

/* Which board: None, an int index or a str selector ("1-1.4"). *selector gets the selector's text
 * (NULL for None) in selector_text, which must hold FX2_SELECTOR_TEXT bytes; *description how
 * the script said it, "board=1" or "board='1-1.4'", for the driver's sentences (a new reference,
 * NULL for None). */
#define FX2_SELECTOR_TEXT 400
int BoardArgument(PyObject* given, char* selector_text, const char** selector,
                  PyObject** description);

#endif
