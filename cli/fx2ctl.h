/* The whole of fx2ctl but its entry function: reads the command line, runs the command, and
 * returns the exit status. Writes results to standard output, failures to standard error. */
#ifndef FX2CTL_FX2CTL_H
#define FX2CTL_FX2CTL_H

#ifdef __cplusplus
extern "C" {
#endif

/* argv: the command line, argv[0] the program's name. board_variable: FX2_CONTROL_BOARD, or
 * NULL. */
int fx2ctl_run(int argc, char* const* argv, const char* board_variable);

#ifdef __cplusplus
}
#endif

#endif
