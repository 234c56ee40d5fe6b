#include "driver/failure_report.h"

#include <libusb.h>

#include <cstdio>

#include "driver/ezusb_driver.h"
#include "text/hex_format.h"

namespace {

// One write per line, so that lines from several threads or processes do not interleave.
void WriteLine(const std::string& text) {
    const std::string line = "fx2-control: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::string NameLibusbError(int libusbError) {
    return std::string(libusb_error_name(libusbError)) + " (" + libusb_strerror(libusbError) + ")";
}

}  // namespace

std::string DescribeUsbDevice(UsbId id, std::uint8_t bus, std::uint8_t address) {
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, " (bus %03u, device %03u)", bus, address);
    return FormatUsbId(id) + numbers;
}

void ReportMalformedUsbIds(std::string_view value) {
    WriteLine(std::string(kUsbIdsVariable) + "=\"" + std::string(value) +
              "\" is malformed: expected vid:pid[,vid:pid...] in hexadecimal, such as 04b4:8613");
}

void ReportLibusbUnavailable(int libusbError) {
    WriteLine("cannot look for USB boards: " + NameLibusbError(libusbError));
}

void ReportNoMatchingDevice(const std::vector<UsbId>& ids, unsigned index, std::size_t found) {
    WriteLine("no matching device for board Ezusb-" + std::to_string(index) +
              ": looked for USB IDs " + FormatUsbIdList(ids) + ", found " + std::to_string(found) +
              " (" + kUsbIdsVariable + " sets other IDs)");
}

void ReportOpenRefused(std::string_view device, int libusbError) {
    const std::string board = "the USB board " + std::string(device);
    switch (libusbError) {
        case LIBUSB_ERROR_ACCESS:
            WriteLine("permission denied opening " + board +
                      ": install the udev rule 60-fx2-control.rules that comes with fx2-control "
                      "(into /usr/lib/udev/rules.d), then re-plug the board");
            break;
        case LIBUSB_ERROR_BUSY:
            WriteLine(board + " is busy: another program or driver holds it");
            break;
        default:
            WriteLine("cannot open " + board + ": " + NameLibusbError(libusbError));
            break;
    }
}

void ReportRequestFailure(std::string_view device, std::uint8_t request, int libusbError) {
    const std::string requestText = "0x" + FormatHex(request, 2, HexLetters::Lower);
    const std::string board = "the USB board " + std::string(device);
    if (libusbError == LIBUSB_ERROR_NO_DEVICE) {
        WriteLine(board + " is gone (unplugged?): vendor request " + requestText + " failed");
    } else if (libusbError == LIBUSB_ERROR_TIMEOUT) {
        WriteLine(board + " did not answer vendor request " + requestText + " within " +
                  std::to_string(kEzusbTransferTimeoutMs) + " ms");
    }
}
