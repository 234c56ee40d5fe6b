// The emulated board as libusb sees it, beyond what the driver's own tests use.
#include "emulator/usb/emulated_board.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libusb.h>
#include <poll.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/emulated_board.h"

namespace {

// A libusb context with the board open, closed before the emulated board goes.
class OpenBoard {
public:
    OpenBoard() {
        libusb_init(&context_);
        handle_ = libusb_open_device_with_vid_pid(context_, 0x04b4, 0x8613);
    }
    ~OpenBoard() {
        if (handle_ != nullptr) {
            libusb_close(handle_);
        }
        libusb_exit(context_);
    }
    OpenBoard(const OpenBoard&) = delete;
    OpenBoard& operator=(const OpenBoard&) = delete;

    libusb_context* Context() const { return context_; }
    libusb_device_handle* Handle() const { return handle_; }

    int ReadPort(std::uint8_t port) {
        unsigned char reply[2] = {};
        const int count = libusb_control_transfer(handle_, 0xC0, 3, 0, port, reply, 2, 1000);
        return count == 2 ? reply[0] | reply[1] << 8 : count;
    }

private:
    libusb_context* context_ = nullptr;
    libusb_device_handle* handle_ = nullptr;
};

// One control transfer in flight, without waiting for it.
class PendingReadPort {
public:
    explicit PendingReadPort(libusb_device_handle* handle) : transfer_(libusb_alloc_transfer(0)) {
        libusb_fill_control_setup(buffer_, 0xC0, 3, 0, 0, 2);
        libusb_fill_control_transfer(transfer_, handle, buffer_, &Done, this, 0);
        submitted_ = libusb_submit_transfer(transfer_) == LIBUSB_SUCCESS;
    }
    ~PendingReadPort() { libusb_free_transfer(transfer_); }
    PendingReadPort(const PendingReadPort&) = delete;
    PendingReadPort& operator=(const PendingReadPort&) = delete;

    bool Submitted() const { return submitted_; }
    // Handles events until the transfer ends, at most for a few seconds.
    std::optional<libusb_transfer_status> Wait(libusb_context* context) {
        for (int round = 0; round < 50 && !done_; ++round) {
            timeval tick{0, 100'000};
            libusb_handle_events_timeout_completed(context, &tick, &done_);
        }
        return done_ ? std::optional(transfer_->status) : std::nullopt;
    }

private:
    static void Done(libusb_transfer* transfer) {
        static_cast<PendingReadPort*>(transfer->user_data)->done_ = 1;
    }

    libusb_transfer* transfer_;
    unsigned char buffer_[LIBUSB_CONTROL_SETUP_SIZE + 2] = {};
    bool submitted_ = false;
    int done_ = 0;
};

// Whether a client polling the node for writing would wake now.
bool NodeReady(const std::string& devNode) {
    const int fd = open(devNode.c_str(), O_RDWR | O_NONBLOCK);
    pollfd wait{fd, POLLOUT, 0};
    const int ready = poll(&wait, 1, 0);
    close(fd);
    return fd >= 0 && ready == 1;
}

TEST(EmulatedBoardTest, ObserverSeesEveryRequestAndOutsideChangeAsLogged) {
    EmulatedBoardForTest emulated;
    std::mutex mutex;
    std::vector<std::string> observed;
    emulated.Board().SetObserver([&](const BoardEvent& event) {
        const std::lock_guard lock(mutex);
        observed.push_back(FormatBoardEvent(event));
    });
    {
        OpenBoard board;
        EXPECT_EQ(board.ReadPort(1), 0xFF);  // an input with open pins until a mode word
        emulated.Board().SetPortAPins(0x42);
        EXPECT_EQ(board.ReadPort(0), 0x42);
        EXPECT_EQ(board.ReadPort(5), LIBUSB_ERROR_PIPE);
    }
    emulated.Board().Unplug();
    const std::lock_guard lock(mutex);
    EXPECT_EQ(observed, emulated.Board().LogLines());
    EXPECT_THAT(observed, ::testing::ElementsAre(::testing::StartsWith("request 1: C0 03"),
                                                 ::testing::StartsWith("port A pins changed"),
                                                 ::testing::StartsWith("request 2: C0 03"),
                                                 ::testing::HasSubstr("STALL"),
                                                 ::testing::StartsWith("unplugged")));
}

// Idle CPU: a client that waits for its node must sleep unless a completed URB waits.
TEST(EmulatedBoardTest, NodeWakesItsClientOnlyWhileAUrbWaitsToBeReaped) {
    EmulatedBoardForTest emulated;
    OpenBoard board;
    const std::string node = emulated.Board().DevNode();
    EXPECT_FALSE(NodeReady(node));
    PendingReadPort pending(board.Handle());
    ASSERT_TRUE(pending.Submitted());
    EXPECT_TRUE(NodeReady(node));
    EXPECT_EQ(pending.Wait(board.Context()), LIBUSB_TRANSFER_COMPLETED);
    EXPECT_FALSE(NodeReady(node));
}

TEST(EmulatedBoardTest, UnplugEndsTheTransferInFlight) {
    BoardFaults faults;
    faults.noAnswerOn = 1;
    EmulatedBoardOptions options;
    options.faults = faults;
    EmulatedBoardForTest emulated(options);
    OpenBoard board;
    PendingReadPort pending(board.Handle());
    ASSERT_TRUE(pending.Submitted());
    timeval none{0, 0};
    libusb_handle_events_timeout(board.Context(), &none);
    emulated.Board().Unplug();
    EXPECT_EQ(pending.Wait(board.Context()), LIBUSB_TRANSFER_NO_DEVICE);
    EXPECT_EQ(board.ReadPort(0), LIBUSB_ERROR_NO_DEVICE);
}

// A testbed that umockdev refuses to build must say so in umockdev's words, not look like a bus
// without a board.
TEST(EmulatedBoardTest, UmockdevsRefusalIsReportedInItsOwnWords) {
    EmulatedBoardForTest emulated(EmulatedBoardForTest::NoBoard{});
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(emulated.Testbed().AddDevices("P: /devices/usb1/1-9\nN: bus/usb/001/010\nQ: ?\n"));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                ::testing::StartsWith("emulated USB bus: cannot add a device: "));
}

}  // namespace
