// The launcher's standard output, written without ever waiting for whoever reads it. The
// program shares the output's open file, so its mode cannot change: a pipe, FIFO or terminal is
// opened a second time, non-blocking, through /proc; a socket is sent to with MSG_DONTWAIT; a
// regular file never waits for a reader anyway.
#pragma once

#include <sys/types.h>

#include <string_view>

class OutputWithoutWaiting {
public:
    explicit OutputWithoutWaiting(int fd);
    ~OutputWithoutWaiting();
    OutputWithoutWaiting(const OutputWithoutWaiting&) = delete;
    OutputWithoutWaiting& operator=(const OutputWithoutWaiting&) = delete;

    // How many bytes of text the output took: 0 when it has no room now, -1 when it refuses for
    // good (its reader has gone).
    ssize_t Write(std::string_view text);
    // What to poll for POLLOUT to learn that there is room again.
    int Fd() const { return fd_; }

private:
    int fd_;
    bool ownFd_ = false;
    bool socket_ = false;
    bool guarded_ = false;  // no second opening: write only what poll() says fits
};
