// What a loader such as fxload needs of the emulated board: control writes whose data stage
// reaches the board, synchronous control transfers (USBDEVFS_CONTROL) on the device node, and a
// board that leaves the bus and comes back as a new device with descriptors of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libusb.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "emulator/usb/emulated_board.h"
#include "tests/support/emulated_board.h"

namespace {

constexpr std::uint8_t kWrite = 0x40;
constexpr std::uint8_t kRead = 0xC0;
constexpr std::uint8_t kStore = 1;   // keeps the data stage; reads give it back
constexpr std::uint8_t kRenew = 2;   // re-enumerates once answered
constexpr std::uint8_t kRefuse = 3;  // stalls

// What the board was last sent. The board answers on the emulator's thread and the test reads it
// on its own; the socket between them orders the two, but out of a sanitizer's sight.
class KeptData {
public:
    void Set(std::span<const std::uint8_t> data) {
        const std::lock_guard lock(mutex_);
        data_.assign(data.begin(), data.end());
    }
    std::vector<std::uint8_t> Get() const {
        const std::lock_guard lock(mutex_);
        return data_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::uint8_t> data_;
};

// A board that keeps what it is sent and, asked to, comes back as 1234:5678 "renewed".
class LoaderBoard : public BoardBehaviour {
public:
    explicit LoaderBoard(std::shared_ptr<KeptData> kept) : kept_(std::move(kept)) {}

    BoardAnswer Answer(const SetupPacket& setup) override { return AnswerWrite(setup, {}); }
    BoardAnswer AnswerWrite(const SetupPacket& setup, std::span<const std::uint8_t> data) override {
        BoardAnswer answer{RequestOutcome::Replied, {}, false, {}, false};
        if (setup.request == kRefuse) {
            return BoardAnswer::Stall();
        }
        if (setup.requestType == kWrite && setup.request == kStore) {
            kept_->Set(data);
        } else if (setup.requestType == kRead) {
            answer.data = kept_->Get();
        }
        answer.reenumerates = setup.request == kRenew;
        return answer;
    }
    std::optional<BoardDescriptors> Reenumerate() override {
        BoardDescriptors descriptors;
        descriptors.device = {18,   1,    0,    2, 0xFF, 0, 0, 64, 0x34,
                              0x12, 0x78, 0x56, 1, 0,    0, 1, 0,  1};
        descriptors.configuration = {9, 2, 18, 0, 1, 1,    0,    0x80, 50,
                                     9, 4, 0,  0, 0, 0xFF, 0xFF, 0xFF, 0};
        descriptors.product = "renewed";
        return descriptors;
    }
    void SetPortAPins(std::uint8_t) override {}
    BoardPorts Ports() const override { return {}; }

private:
    std::shared_ptr<KeptData> kept_;
};

struct LoaderBoardForTest {
    LoaderBoardForTest() : emulated(Options(kept)) {}

    static EmulatedBoardOptions Options(const std::shared_ptr<KeptData>& kept) {
        EmulatedBoardOptions options;
        options.makeBehaviour = [kept](std::uint8_t) {
            return std::make_unique<LoaderBoard>(kept);
        };
        // A loader is a blank chip: no strings until its firmware brings its own.
        options.product.clear();
        return options;
    }

    std::shared_ptr<KeptData> kept = std::make_shared<KeptData>();
    EmulatedBoardForTest emulated;
};

// One synchronous control transfer on the node, as fxload makes it; returns the ioctl's result
// or -errno.
int Control(int fd, std::uint8_t type, std::uint8_t request, std::vector<std::uint8_t>& data) {
    usbdevfs_ctrltransfer transfer{};
    transfer.bRequestType = type;
    transfer.bRequest = request;
    transfer.wLength = static_cast<std::uint16_t>(data.size());
    transfer.timeout = 1000;
    transfer.data = data.data();
    const int result = ioctl(fd, USBDEVFS_CONTROL, &transfer);
    return result < 0 ? -errno : result;
}

TEST(LoaderRequestsTest, SynchronousControlTransfersCarryTheirDataBothWays) {
    LoaderBoardForTest loader;
    const int fd = open(loader.emulated.Board().DevNode().c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    std::vector<std::uint8_t> sent = {0x12, 0x34, 0x56};
    EXPECT_EQ(Control(fd, kWrite, kStore, sent), 3);
    EXPECT_EQ(loader.kept->Get(), sent);
    std::vector<std::uint8_t> back(8);
    EXPECT_EQ(Control(fd, kRead, kStore, back), 3);
    EXPECT_EQ(std::vector<std::uint8_t>(back.begin(), back.begin() + 3), sent);
    std::vector<std::uint8_t> none;
    EXPECT_EQ(Control(fd, kWrite, kRefuse, none), -EPIPE);
    close(fd);
    EXPECT_NE(loader.emulated.Log().find("request 1: 40 01 0000 0000 0003"), std::string::npos)
        << loader.emulated.Log();
}

TEST(LoaderRequestsTest, LibusbControlWritesCarryTheirDataStage) {
    LoaderBoardForTest loader;
    libusb_context* context = nullptr;
    ASSERT_EQ(libusb_init(&context), 0);
    libusb_device_handle* handle = libusb_open_device_with_vid_pid(context, 0x04b4, 0x8613);
    ASSERT_NE(handle, nullptr);
    unsigned char sent[] = {0xA5, 0x5A};
    EXPECT_EQ(libusb_control_transfer(handle, kWrite, kStore, 0, 0, sent, 2, 1000), 2);
    libusb_close(handle);
    libusb_exit(context);
    EXPECT_EQ(loader.kept->Get(), std::vector<std::uint8_t>({0xA5, 0x5A}));
}

TEST(LoaderRequestsTest, ABoardThatReenumeratesComesBackAsANewDevice) {
    LoaderBoardForTest loader;
    const int fd = open(loader.emulated.Board().DevNode().c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    std::vector<std::uint8_t> none;
    EXPECT_EQ(Control(fd, kWrite, kRenew, none), 0) << "the answer comes before the board goes";
    const std::string product =
        loader.emulated.Testbed().RootDir() + "/sys/devices/usb1/1-1/product";
    std::string shown;
    for (int tries = 0; tries < 500 && shown.empty(); ++tries) {
        std::ifstream(product) >> shown;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(shown, "renewed") << loader.emulated.Log();
    EXPECT_EQ(Control(fd, kWrite, kStore, none), -ENODEV) << "what was open was the old device";
    close(fd);

    libusb_context* context = nullptr;
    ASSERT_EQ(libusb_init(&context), 0);
    libusb_device_handle* handle = libusb_open_device_with_vid_pid(context, 0x1234, 0x5678);
    EXPECT_NE(handle, nullptr) << "the new IDs";
    if (handle != nullptr) {
        libusb_close(handle);
    }
    libusb_exit(context);
    EXPECT_NE(loader.emulated.Log().find("re-enumerated as 1234:5678 \"renewed\""),
              std::string::npos)
        << loader.emulated.Log();
}

}  // namespace
