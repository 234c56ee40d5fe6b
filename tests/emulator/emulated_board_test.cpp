// The emulated board as libusb sees it, beyond what the driver's own tests use.
#include "emulator/usb/emulated_board.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libusb.h>
#include <linux/usbdevice_fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "protocol/board_protocol.h"
#include "tests/support/emulated_board.h"
#include "tests/support/stuck_board.h"
#include "text/hex_format.h"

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

    int ReadPort(std::uint8_t port, unsigned timeoutMs = 1000) {
        unsigned char reply[2] = {};
        const int count = libusb_control_transfer(handle_, 0xC0, 3, 0, port, reply, 2, timeoutMs);
        return count == 2 ? reply[0] | reply[1] << 8 : count;
    }
    int Request(std::uint8_t request, std::uint16_t value, std::uint16_t index) {
        unsigned char reply[2] = {};
        return libusb_control_transfer(handle_, 0xC0, request, value, index, reply, 2, 1000);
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

// Whether a client polling the node for writing would wake now, or within wait.
bool NodeReady(const std::string& devNode, std::chrono::milliseconds wait = {}) {
    const int fd = open(devNode.c_str(), O_RDWR | O_NONBLOCK);
    pollfd ready{fd, POLLOUT, 0};
    const int count = poll(&ready, 1, static_cast<int>(wait.count()));
    close(fd);
    return fd >= 0 && count == 1;
}

// Waits until condition holds, for at most a few seconds.
template <typename Condition>
bool Eventually(Condition condition) {
    for (int tries = 0; tries < 500; ++tries) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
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

// Version 2's requests go in the direction of their data: the masks and directions travel in a
// data stage to the board, which libusb hands over in the URB after the setup packet, and the
// whole board comes back in one reply.
TEST(EmulatedBoardTest, VersionTwoRequestsCarryTheirDataBothWays) {
    EmulatedBoardForTest emulated;
    {
        OpenBoard board;
        ASSERT_EQ(board.Request(BOARD_MODE_REQUEST, 0x0954, 0), 2);
        unsigned char masks[] = {0x81, 0x00, 0x02};  // set, clear, toggle
        EXPECT_EQ(libusb_control_transfer(board.Handle(), 0x40, BOARD_CHANGE_PINS_REQUEST, 0,
                                          BOARD_PORT_B, masks, 3, 1000),
                  3);
        unsigned char directions[] = {0x0F, 0x00};  // pins B0 to B3 become inputs
        EXPECT_EQ(libusb_control_transfer(board.Handle(), 0x40, BOARD_SET_DIRECTIONS_REQUEST, 0,
                                          BOARD_PORT_B, directions, 2, 1000),
                  2);
        EXPECT_EQ(libusb_control_transfer(board.Handle(), 0x40, BOARD_CHANGE_PINS_REQUEST, 0, 5,
                                          masks, 3, 1000),
                  LIBUSB_ERROR_PIPE);
        unsigned char state[64] = {};
        ASSERT_EQ(libusb_control_transfer(board.Handle(), 0xC0, BOARD_READ_STATE_REQUEST, 0, 0,
                                          state, sizeof state, 1000),
                  BOARD_STATE_LENGTH);
        EXPECT_EQ(FormatHexBytes(std::span(state, BOARD_STATE_LENGTH), " "),
                  "00 8F 00 00 00 00 83 00 00 00 00 F0 FF FF FF 54 09");
    }
    EXPECT_THAT(emulated.Board().LogLines(),
                ::testing::Contains(::testing::StartsWith(
                    "request 2: 40 05 0000 0001 0003 CHANGE_PINS [81 00 02] -> (no data) | "
                    "mode=0954 PA=00/00 PB=83 ")));
}

// Idle CPU: a client that waits for its node must sleep unless a completed URB waits.
TEST(EmulatedBoardTest, NodeWakesItsClientOnlyWhileAUrbWaitsToBeReaped) {
    EmulatedBoardForTest emulated;
    OpenBoard board;
    const std::string node = emulated.Board().DevNode();
    EXPECT_FALSE(NodeReady(node));
    PendingReadPort pending(board.Handle());
    ASSERT_TRUE(pending.Submitted());
    // The board answers on its own thread, a moment after the submit has returned.
    EXPECT_TRUE(NodeReady(node, std::chrono::seconds(1)));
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

// The submit never waits for the board: a board that hangs is a timeout the host sees, as on a
// real bus, and once the board gives up it leaves the bus, saying why.
TEST(EmulatedBoardTest, ABoardThatHangsTimesOutAtTheHostThenLeavesTheBus) {
    const struct {
        StuckBoard::Then then;
        const char* stopped;
    } cases[] = {
        {StuckBoard::Then::kStops, "stopped: it hung | "},
        {StuckBoard::Then::kThrows, "stopped: the board's behaviour failed: out of order | "},
    };
    for (const auto& c : cases) {
        StuckEmulatedBoard stuck(c.then);
        EmulatedBoard& emulated = stuck.emulated.Board();
        OpenBoard board;
        EXPECT_EQ(board.ReadPort(0, 200), LIBUSB_ERROR_TIMEOUT);
        EXPECT_EQ(board.ReadPort(0, 200), LIBUSB_ERROR_TIMEOUT);  // queued behind the first
        EXPECT_TRUE(emulated.Plugged());
        stuck.release.Now();
        EXPECT_TRUE(Eventually([&] { return !emulated.Plugged(); }));
        EXPECT_EQ(board.ReadPort(0), LIBUSB_ERROR_NO_DEVICE);
        EXPECT_THAT(emulated.LogLines(),
                    ::testing::ElementsAre(::testing::HasSubstr("-> NO ANSWER |"),
                                           ::testing::StartsWith(c.stopped),
                                           ::testing::StartsWith("unplugged")))
            << stuck.emulated.Log();
    }
}

// The host's wLength may promise more room than the URB's buffer has: the buffer wins.
TEST(EmulatedBoardTest, TheReplyNeverOverrunsTheUrbsBuffer) {
    EmulatedBoardForTest emulated;
    const int fd = open(emulated.Board().DevNode().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct {
        unsigned char setup[8] = {0xC0, 3, 0, 0, 0, 0, 2, 0};  // READ_PORT A, wLength 2
        unsigned char room[1] = {0xEE};
        unsigned char beyond[7] = {0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5};
    } buffer;
    usbdevfs_urb urb{};
    urb.type = USBDEVFS_URB_TYPE_CONTROL;
    urb.buffer = &buffer;
    urb.buffer_length = sizeof buffer.setup + sizeof buffer.room;
    ASSERT_EQ(ioctl(fd, USBDEVFS_SUBMITURB, &urb), 0) << std::strerror(errno);
    void* reaped = nullptr;
    EXPECT_TRUE(Eventually([&] { return ioctl(fd, USBDEVFS_REAPURBNDELAY, &reaped) == 0; }));
    close(fd);
    EXPECT_EQ(reaped, &urb);
    EXPECT_EQ(urb.status, 0);
    EXPECT_EQ(urb.actual_length, 1);
    EXPECT_EQ(buffer.room[0], 0x00);
    EXPECT_THAT(buffer.beyond, ::testing::Each(0xA5));
}

// Like a real board, it comes back from a re-plug powered up afresh; the outside world's pins on
// port A stay as they were set, and a fault schedule counts on by the log's numbers.
TEST(EmulatedBoardTest, AReplugIsAFreshlyPoweredBoard) {
    EmulatedBoardOptions options;
    options.portAPins = 0x5A;
    options.faults.stallOn = 4;
    EmulatedBoardForTest emulated(options);
    const BoardPorts powerUp = emulated.Board().Ports();
    {
        OpenBoard board;
        EXPECT_EQ(board.Request(0, 0x0954, 0), 2);  // the mode word
        EXPECT_EQ(board.Request(2, 0x1F, 1), 2);    // port B = 1F
        EXPECT_EQ(board.ReadPort(1), 0x1F);
    }
    EXPECT_NE(emulated.Board().Ports(), powerUp);
    emulated.Board().Unplug();
    emulated.Board().SetPortAPins(0x3C);
    emulated.Board().Replug();
    {
        OpenBoard board;
        EXPECT_EQ(board.ReadPort(1), LIBUSB_ERROR_PIPE) << emulated.Log();  // the 4th request
        EXPECT_EQ(board.ReadPort(1), 0xFF);  // an input again, with open pins
        EXPECT_EQ(board.ReadPort(0), 0x3C);
    }
    BoardPorts expected = powerUp;
    expected.portAPins = 0x3C;
    EXPECT_EQ(emulated.Board().Ports(), expected);
    EXPECT_THAT(emulated.Board().LogLines(),
                ::testing::Contains(::testing::StartsWith("re-plugged")));
}

TEST(EmulatedBoardTest, KeepsOnlyTheLatestEvents) {
    EmulatedBoardOptions options;
    options.keptEvents = 2;
    EmulatedBoardForTest emulated(options);
    {
        OpenBoard board;
        for (int i = 0; i < 3; ++i) {
            board.ReadPort(0);
        }
    }
    EXPECT_THAT(emulated.Board().LogLines(),
                ::testing::ElementsAre(::testing::StartsWith("request 2:"),
                                       ::testing::StartsWith("request 3:")));
}

// Several boards on one bus: each at its own port path, with its own state.
TEST(EmulatedBoardTest, BoardsOnOneBusKeepTheirOwnStateAndPortPaths) {
    EmulatedBoardForTest first;
    EmulatedBoardOptions options;
    options.hubPort = 2;
    EmulatedBoard second(first.Testbed(), options);
    EXPECT_EQ(first.Board().PortPath(), "1-1");
    EXPECT_EQ(second.PortPath(), "1-2");
    libusb_context* context = nullptr;
    ASSERT_EQ(libusb_init(&context), 0);
    libusb_device** devices = nullptr;
    const auto count = libusb_get_device_list(context, &devices);
    std::set<std::string> paths;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        libusb_get_device_descriptor(devices[i], &descriptor);
        std::uint8_t ports[8] = {};
        const int depth = libusb_get_port_numbers(devices[i], ports, sizeof ports);
        if (descriptor.idProduct != 0x8613 || depth != 1) {
            continue;
        }
        paths.insert(std::to_string(libusb_get_bus_number(devices[i])) + "-" +
                     std::to_string(ports[0]));
        libusb_device_handle* handle = nullptr;
        ASSERT_EQ(libusb_open(devices[i], &handle), 0);
        unsigned char reply[2] = {};
        EXPECT_EQ(libusb_control_transfer(handle, 0xC0, 2, 0x10 + ports[0], 1, reply, 2, 1000), 2);
        libusb_close(handle);
    }
    libusb_free_device_list(devices, 1);
    libusb_exit(context);
    EXPECT_EQ(paths, (std::set<std::string>{"1-1", "1-2"}));
    EXPECT_EQ(first.Board().Ports().latches[1], 0x11);
    EXPECT_EQ(second.Ports().latches[1], 0x12);
}

// A board with a serial number shows it where the kernel does: its index in the device
// descriptor, the string on request, and the attribute serial that udev rules match.
TEST(EmulatedBoardTest, ASerialNumberIsShownAsTheKernelShowsIt) {
    EmulatedBoardOptions options;
    options.serialNumber = "A1B2";
    EmulatedBoardForTest emulated(options);
    {
        OpenBoard board;
        ASSERT_NE(board.Handle(), nullptr);
        libusb_device_descriptor descriptor{};
        libusb_get_device_descriptor(libusb_get_device(board.Handle()), &descriptor);
        ASSERT_EQ(descriptor.iSerialNumber, 3);
        unsigned char text[16] = {};
        EXPECT_EQ(libusb_get_string_descriptor_ascii(board.Handle(), 3, text, sizeof text), 4);
        EXPECT_STREQ(reinterpret_cast<const char*>(text), "A1B2");
    }
    std::ifstream attribute(emulated.Testbed().RootDir() + "/sys/devices/usb1/1-1/serial");
    const std::string shown((std::istreambuf_iterator<char>(attribute)), {});
    EXPECT_EQ(shown, "A1B2\n");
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
