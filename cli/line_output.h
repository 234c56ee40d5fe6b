// How fx2ctl writes: every line handed on at once, also into a pipe or a file, so that a script,
// a log or a person watching sees each line as soon as it is made.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class LineOutput {
public:
    explicit LineOutput(std::FILE* stream) : stream_(stream) {}

    // Writes the line and its newline and flushes them; false if the stream refused them, which
    // it has then said on standard error.
    bool Write(std::string_view line);

private:
    std::FILE* stream_;
};

// fx2ctl's own line on standard error, after whatever the driver said: "fx2ctl: " and what
// failed; Plain leaves the name out, for a line that follows one.
enum class FailureLine { Named, Plain };
void SayFailure(const std::string& what, FailureLine form = FailureLine::Named);
