// Drives the board through the program's own path (UsbBoard, the device calls, the libusb
// driver) one step per argument, printing one line per step, so a test can run it under
// fx2-virtual-board and compare both sides of the wire.
//   open | mode | read | write:PORT:VALUE | close
//   board:N    the next open takes "Ezusb-N" (the N-th board, from 0)
//   reads:N    reads port A N times, then prints "reads OK FAILED"
//   time:N     reads port A N times, then prints "time MEDIAN" (microseconds per read)
//   slack:NS   sets this program's timer slack (nanoseconds)
//   wait:PATH  prints "waiting", then waits until PATH exists (at most 5 s)
//   reopen:PATH  opens, reads port A and closes the board every 2 ms until PATH exists (or the
//                probe's parent has gone), then prints "reopened OK FAILED" (the opens that
//                worked and failed); the reason lines of the failed ones go to standard error
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "board/mode_setting.h"
#include "board/usb_board.h"
#include "driver/ezusb_driver.h"
#include "driver/reason_output.h"
#include "platform/device_names.h"

namespace {

std::string boardName = "Ezusb-0";

bool WaitForFile(const std::string& path) {
    for (int tries = 0; tries < 500; ++tries) {
        if (access(path.c_str(), F_OK) == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// What a program does that keeps trying the board while it comes and goes.
void Reopen(const std::string& stopFile) {
    unsigned opened = 0;
    unsigned failed = 0;
    const pid_t parent = getppid();
    while (access(stopFile.c_str(), F_OK) != 0 && getppid() == parent) {
        UsbBoard board;
        board.handle = board.Open(boardName);
        if (board.handle == INVALID_HANDLE_VALUE) {
            ++failed;
        } else {
            ++opened;
            board.ReadPort(0);
            board.Close(board.handle);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::printf("reopened %u %u\n", opened, failed);
}

// The median time of a read, in microseconds.
long MedianReadTime(UsbBoard& board, unsigned count) {
    std::vector<long> times;
    for (unsigned i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        board.ReadPort(0);
        times.push_back(static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::steady_clock::now() - start)
                                              .count()));
    }
    std::nth_element(times.begin(), times.begin() + count / 2, times.end());
    return times.empty() ? 0 : times[count / 2];
}

bool RunStep(UsbBoard& board, const std::string& step) {
    if (step == "open") {
        board.handle = board.Open(boardName);
        std::printf("open %s\n", board.handle == INVALID_HANDLE_VALUE ? "failed" : "ok");
    } else if (step == "mode") {
        std::printf("mode %d\n", board.SetMode(kOperatingMode));
    } else if (step == "read") {
        std::printf("read %d\n", board.ReadPort(0));
    } else if (step.starts_with("write:")) {
        const auto colon = step.find(':', 6);
        if (colon == std::string::npos) {
            return false;
        }
        const auto port = static_cast<std::uint8_t>(std::stoi(step.substr(6, colon - 6)));
        const auto value = static_cast<std::uint8_t>(std::stoi(step.substr(colon + 1)));
        std::printf("write %d\n", board.WritePort(port, value));
    } else if (step == "close") {
        std::printf("close %d\n", board.Close(board.handle));
    } else if (step.starts_with("wait:")) {
        std::printf("waiting\n");
        std::fflush(stdout);
        std::printf("wait %s\n", WaitForFile(step.substr(5)) ? "done" : "timed out");
    } else if (step.starts_with("board:")) {
        boardName = "Ezusb-" + step.substr(6);
    } else if (step.starts_with("reads:")) {
        const unsigned count = static_cast<unsigned>(std::stoul(step.substr(6)));
        unsigned failed = 0;
        for (unsigned i = 0; i < count; ++i) {
            failed += board.ReadPort(0) < 0 ? 1U : 0U;
        }
        std::printf("reads %u %u\n", count - failed, failed);
    } else if (step.starts_with("time:")) {
        std::printf("time %ld\n",
                    MedianReadTime(board, static_cast<unsigned>(std::stoul(step.substr(5)))));
    } else if (step.starts_with("slack:")) {
        prctl(PR_SET_TIMERSLACK, std::stoul(step.substr(6)), 0UL, 0UL, 0UL);
    } else if (step.starts_with("reopen:")) {
        Reopen(step.substr(7));
    } else {
        return false;
    }
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // As the window's program starts: its driver behind "Ezusb-N", its reasons on standard error.
    ServeNumberedDeviceNames("Ezusb-", EzusbDriver());
    SendReasonsToStandardError();
    UsbBoard board;
    for (int i = 1; i < argc; ++i) {
        if (!RunStep(board, argv[i])) {
            std::fprintf(stderr, "board_probe: unknown step %s\n", argv[i]);
            return 2;
        }
    }
    return 0;
}
