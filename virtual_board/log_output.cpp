#include "virtual_board/log_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

LogOutput::LogOutput(const LauncherOptions& options) {
    if (options.logFile.empty() && !options.quiet) {
        fd_ = STDOUT_FILENO;
        return;
    }
    const std::string path = options.quiet ? "/dev/null" : options.logFile;
    // Not waiting for a reader: a FIFO that nobody reads is refused, as a file that cannot be
    // made is.
    fd_ =
        open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd_ < 0) {
        error_ = "cannot open the log " + path + ": " + std::strerror(errno);
        return;
    }
    own_ = true;
}

LogOutput::~LogOutput() {
    if (own_) {
        close(fd_);
    }
}
