// Where the reason lines of the board's core go in the window's program: the core says nothing by
// itself, and the window has its person read why a command failed on standard error.
#pragma once

// From now on each line goes to standard error as "fx2-control: " and the sentence, one write
// per line, so that lines from several threads or processes do not interleave.
void SendReasonsToStandardError();
