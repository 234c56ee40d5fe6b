// umockdev ends the process when a client's event socket goes away while it sends a uevent
// (emulator/usb/uevent_sending.cpp); inside its sending calls that is a client to skip.
#include "emulator/usb/uevent_sending.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

struct Outcome {
    long result;
    int error;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

class GoneClient : public ::testing::Test {
protected:
    GoneClient() : fd_(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
        address_.sun_family = AF_UNIX;
        std::strcpy(address_.sun_path, "/nonexistent/umockdev.test/event7");
    }
    ~GoneClient() override { close(fd_); }

    Outcome Connect() {
        errno = 0;
        const int result =
            connect(fd_, reinterpret_cast<const sockaddr*>(&address_), sizeof address_);
        return {result, result < 0 ? errno : 0};
    }
    Outcome Send() {
        char event[] = "ACTION=remove";
        iovec part{event, sizeof event};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        errno = 0;
        const ssize_t result = sendmsg(fd_, &message, 0);
        return {result, result < 0 ? errno : 0};
    }

    const int fd_;
    sockaddr_un address_{};
};

TEST_F(GoneClient, IsSkippedWhileAUeventIsSent) {
    const UeventSending sending;
    EXPECT_EQ(Connect(), (Outcome{0, 0}));
    EXPECT_EQ(Send(), (Outcome{sizeof "ACTION=remove", 0}));
}

TEST_F(GoneClient, FailsAsUsualOtherwise) {
    EXPECT_EQ(Connect(), (Outcome{-1, ENOENT}));
    EXPECT_EQ(Send(), (Outcome{-1, ENOTCONN}));
}

}  // namespace
