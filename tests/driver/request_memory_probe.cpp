// Reads port A over and over through the program's own path (UsbBoard, the device calls, the USB
// driver, libusb) and prints its resident set size after a warm-up and at the end:
//   request_memory_probe WARM_UP COUNT  ->  "<bytes after WARM_UP reads> <bytes after COUNT more>"
// Exits 1 if the board cannot be opened or a read fails.
#include <cstdio>
#include <cstdlib>

#include "board/request_codes.h"
#include "board/usb_board.h"
#include "driver/ezusb_driver.h"
#include "platform/device_names.h"
#include "tests/support/process_resources.h"

namespace {

bool ReadPortA(UsbBoard& board, long count) {
    for (long i = 0; i < count; ++i) {
        if (board.ReadPort(PORT_A) < 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WARM_UP COUNT\n", argv[0]);
        return 2;
    }
    // As the window's program starts.
    ServeNumberedDeviceNames("Ezusb-", EzusbDriver());
    UsbBoard board;
    board.handle = board.Open("Ezusb-0");
    if (board.handle == INVALID_HANDLE_VALUE || !ReadPortA(board, std::atol(argv[1]))) {
        return 1;
    }
    const std::size_t afterWarmUp = ResidentBytes();
    if (!ReadPortA(board, std::atol(argv[2]))) {
        return 1;
    }
    const std::size_t atTheEnd = ResidentBytes();
    board.Close(board.handle);
    std::printf("%zu %zu\n", afterWarmUp, atTheEnd);
    return 0;
}
