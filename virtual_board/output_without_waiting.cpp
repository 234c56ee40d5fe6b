#include "virtual_board/output_without_waiting.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

OutputWithoutWaiting::OutputWithoutWaiting(int fd) : fd_(fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || S_ISREG(status.st_mode)) {
        return;
    }
    if (S_ISSOCK(status.st_mode)) {
        socket_ = true;
        return;
    }
    const std::string again = "/proc/self/fd/" + std::to_string(fd);
    const int own = open(again.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (own >= 0) {
        fd_ = own;
        ownFd_ = true;
    } else {
        guarded_ = true;
    }
}

OutputWithoutWaiting::~OutputWithoutWaiting() {
    if (ownFd_) {
        close(fd_);
    }
}

ssize_t OutputWithoutWaiting::Write(std::string_view text) {
    ssize_t count = 0;
    if (socket_) {
        count = send(fd_, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } else if (guarded_) {
        // A pipe with room takes up to PIPE_BUF bytes whole. (The program writing to it at the
        // same moment could still make this wait: /proc was not there to avoid it.)
        pollfd room{fd_, POLLOUT, 0};
        if (poll(&room, 1, 0) != 1 || (room.revents & POLLOUT) == 0) {
            return (room.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 ? -1 : 0;
        }
        count = write(fd_, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
    } else {
        count = write(fd_, text.data(), text.size());
    }
    if (count >= 0) {
        return count;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}
