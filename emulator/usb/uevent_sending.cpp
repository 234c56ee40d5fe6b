// umockdev (0.17.16) sends a uevent by finding every client's event socket in the testbed folder
// (a glob of "event*"), connecting a datagram socket to each in turn and sending the message on
// it. A client that closes its udev monitor meanwhile makes one of these fail in a way umockdev
// does not expect, and it then ends the whole process (abort): the connect fails with ENOENT
// when the client removed its socket after the glob, the send with ECONNREFUSED when the client
// closed it after the connect. libusb opens a udev monitor in every libusb_init and closes it in
// libusb_exit, so a program that reopens the board while the board is plugged in and out hits
// this within a few hundred cycles.
//
// The process's connect() and sendmsg() are wrapped here, and change only while this thread is
// inside one of umockdev's sending calls (an UeventSending lives) and only for local sockets:
//  - a connect that fails with ENOENT reports success; the send that follows on the unconnected
//    socket fails with ENOTCONN;
//  - a send that fails because its client has gone (ENOTCONN, ECONNREFUSED, ENOENT) or does not
//    read its socket (EAGAIN: its queue is full) reports the message as sent.
// umockdev then goes on to the next client. A client that has gone misses nothing; one that
// does not read misses the event, as it would miss a kernel uevent with a full socket buffer.
// ENOENT is not turned into ECONNREFUSED, which umockdev handles at connect, because it answers
// that by unlinking the path, where a new client may have bound a socket of the same name by
// then. Every other call passes through unchanged.
#include "emulator/usb/uevent_sending.h"

#include <dlfcn.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstddef>

namespace {

thread_local int sendingDepth = 0;

using ConnectFunction = int (*)(int, const sockaddr*, socklen_t);
using SendmsgFunction = ssize_t (*)(int, const msghdr*, int);

// The next definition after this program's: umockdev's preload library, then the C library.
template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool IsLocalSocket(int fd) {
    int domain = 0;
    socklen_t size = sizeof domain;
    return getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) == 0 && domain == AF_UNIX;
}

}  // namespace

UeventSending::UeventSending() { ++sendingDepth; }
UeventSending::~UeventSending() { --sendingDepth; }

extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
    static const auto next = Next<ConnectFunction>("connect");
    if (next == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    const int result = next(fd, address, length);
    if (result < 0 && errno == ENOENT && sendingDepth > 0 && address != nullptr &&
        address->sa_family == AF_UNIX) {
        return 0;
    }
    return result;
}

extern "C" ssize_t sendmsg(int fd, const msghdr* message, int flags) {
    static const auto next = Next<SendmsgFunction>("sendmsg");
    if (next == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    const ssize_t result = next(fd, message, flags);
    if (result >= 0 || sendingDepth == 0 || message == nullptr) {
        return result;
    }
    const int error = errno;
    const bool clientGone = error == ENOTCONN || error == ECONNREFUSED || error == ENOENT ||
                            error == EAGAIN || error == EWOULDBLOCK;
    if (!clientGone || !IsLocalSocket(fd)) {
        errno = error;
        return result;
    }
    ssize_t size = 0;
    for (std::size_t i = 0; i < message->msg_iovlen; ++i) {
        size += static_cast<ssize_t>(message->msg_iov[i].iov_len);
    }
    return size;
}
