#include "cli/line_output.h"

#include <cerrno>
#include <cstring>

bool LineOutput::Write(std::string_view line) {
    const std::string whole = std::string(line) + "\n";
    if (std::fwrite(whole.data(), 1, whole.size(), stream_) == whole.size() &&
        std::fflush(stream_) == 0) {
        return true;
    }
    SayFailure(std::string("cannot write the output: ") + std::strerror(errno));
    return false;
}

// One write per line, like the driver's, so that the two never interleave within a line.
void SayFailure(const std::string& what, FailureLine form) {
    const std::string line = (form == FailureLine::Named ? "fx2ctl: " : "") + what + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
