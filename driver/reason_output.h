// Where the driver's reason lines go. A program gets them on standard error, "fx2-control: "
// and the sentence, one write per line; a library that serves other programs hands them to its
// user instead. Swapping the output is the only way anything above the driver hears from it: it
// is told where to write, it never calls a caller back for anything else.
#pragma once

#include <string_view>

// Gets one sentence without a prefix or newline, on the thread whose call failed.
using ReasonOutput = void (*)(std::string_view sentence);

// Sends the lines from now on to output; null sends them to standard error again. Safe to call
// while other threads report.
void SetReasonOutput(ReasonOutput output);

// The driver's own output.
void WriteReason(std::string_view sentence);

// What the driver does without another output: the line on standard error.
void WriteReasonToStandardError(std::string_view sentence);
