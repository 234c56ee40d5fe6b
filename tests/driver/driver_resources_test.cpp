// What the driver holds, proven on its real path against the emulated board: repeated opens and
// closes, handles kept open side by side, and a long run of requests leave the process holding no
// more than they must.
#include <gtest/gtest.h>
#include <libusb.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/request_codes.h"
#include "board/usb_board.h"
#include "tests/support/emulated_board.h"
#include "tests/support/process_resources.h"

namespace {

constexpr int kCycles = 1000;

// Checked early and then now and again, so that a leak fails the test before it exhausts the
// process (umockdev's preload takes at most 50 emulated descriptors).
bool IsCheckpoint(int done) { return done == 10 || done % 100 == 0; }

TEST(DriverResources, OpeningAndClosingAThousandTimesHoldsNothingAfterwards) {
    EmulatedBoardForTest emulated;
    UsbBoard board;
    const auto openAndClose = [&board] {
        board.handle = board.Open("Ezusb-0");
        return board.handle != INVALID_HANDLE_VALUE && board.Close(board.handle) != 0;
    };
    ASSERT_TRUE(openAndClose());  // whatever libusb and umockdev set up once per process
    const ProcessResources before = HeldOnceSteady();
    for (int done = 1; done <= kCycles; ++done) {
        ASSERT_TRUE(openAndClose()) << "cycle " << done;
        if (IsCheckpoint(done)) {
            const ProcessResources now = HeldOnceWithin(before);
            ASSERT_TRUE(now.Within(before))
                << "after " << done << " cycles: " << ::testing::PrintToString(now) << " against "
                << ::testing::PrintToString(before) << " before; open now:\n"
                << ListOpenDescriptors();
        }
    }
}

// What one more handle costs when libusb is running already: its device node (and, on the
// emulated board, umockdev's connection for it).
std::size_t DescriptorsOfOneMoreHandle() {
    libusb_context* context = nullptr;
    EXPECT_EQ(libusb_init(&context), LIBUSB_SUCCESS);
    libusb_device_handle* first = libusb_open_device_with_vid_pid(context, 0x04b4, 0x8613);
    const ProcessResources oneOpen = HeldOnceSteady();
    libusb_device_handle* second = libusb_open_device_with_vid_pid(context, 0x04b4, 0x8613);
    const ProcessResources twoOpen = HeldOnceSteady();
    EXPECT_TRUE(first != nullptr && second != nullptr);
    libusb_close(second);
    libusb_close(first);
    libusb_exit(context);
    return twoOpen.descriptors - oneOpen.descriptors;
}

TEST(DriverResources, AKeptHandleCostsOnlyItsDeviceNode) {
    constexpr std::size_t kKept = 5;
    EmulatedBoardForTest emulated;
    const std::size_t perHandle = DescriptorsOfOneMoreHandle();
    const ProcessResources nothingOpen = HeldOnceSteady();
    std::vector<UsbBoard> boards(kKept + 1);
    boards[0].handle = boards[0].Open("Ezusb-0");
    ASSERT_NE(boards[0].handle, INVALID_HANDLE_VALUE);
    const ProcessResources oneOpen = HeldOnceSteady();
    for (std::size_t i = 1; i <= kKept; ++i) {
        boards[i].handle = boards[i].Open("Ezusb-0");
        ASSERT_NE(boards[i].handle, INVALID_HANDLE_VALUE);
        ASSERT_EQ(boards[i].ReadPort(PORT_A), 0);
    }
    EXPECT_EQ(HeldOnceSteady(),
              (ProcessResources{oneOpen.descriptors + kKept * perHandle, oneOpen.threads}))
        << perHandle << " descriptors for each handle; open now:\n"
        << ListOpenDescriptors();
    for (UsbBoard& board : boards) {
        EXPECT_NE(board.Close(board.handle), 0);
    }
    EXPECT_EQ(HeldOnceWithin(nothingOpen), nothingOpen) << ListOpenDescriptors();
}

// The requests run in a process of their own, so that only the driver's side is measured: the
// emulated board here keeps a record of every request it answers.
TEST(DriverResources, AHundredThousandReadsKeepMemoryFlat) {
    constexpr std::size_t kAllowedGrowth = 1024 * 1024;
    EmulatedBoardForTest emulated;
    // Under AddressSanitizer freed memory is held back for a while (its quarantine), which would
    // read as growth; elsewhere the variable is not read.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    const std::string command = "ASAN_OPTIONS='" +
                                std::string(sanitizerOptions != nullptr ? sanitizerOptions : "") +
                                ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0' " +
                                FX2_REQUEST_MEMORY_PROBE + " 1000 100000";
    FILE* probe = popen(command.c_str(), "r");
    ASSERT_NE(probe, nullptr);
    std::size_t afterWarmUp = 0;
    std::size_t atTheEnd = 0;
    const int read = std::fscanf(probe, "%zu %zu", &afterWarmUp, &atTheEnd);
    ASSERT_EQ(pclose(probe), 0);
    ASSERT_EQ(read, 2);
    std::printf("resident after 1,000 reads: %zu KiB, after 100,000 more: %zu KiB\n",
                afterWarmUp / 1024, atTheEnd / 1024);
    EXPECT_LE(atTheEnd, afterWarmUp + kAllowedGrowth);
}

}  // namespace
