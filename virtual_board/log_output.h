// Where the request log goes: standard output, the file --log names, or nowhere (--quiet), so
// that the log need not share standard output with COMMAND.
#pragma once

#include <string>

#include "virtual_board/launcher_options.h"

class LogOutput {
public:
    explicit LogOutput(const LauncherOptions& options);
    ~LogOutput();
    LogOutput(const LogOutput&) = delete;
    LogOutput& operator=(const LogOutput&) = delete;

    // The descriptor to write the log to; -1 when it could not be opened (Error says why).
    int Fd() const { return fd_; }
    const std::string& Error() const { return error_; }

private:
    int fd_ = -1;
    bool own_ = false;
    std::string error_;
};
