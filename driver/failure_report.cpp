#include "driver/failure_report.h"

#include <libusb.h>

#include <cstdio>
#include <cstring>

#include "driver/reason_output.h"
#include "text/hex_format.h"

namespace {

void WriteLine(const std::string& text) { WriteReason(text); }

std::string NameLibusbError(int libusbError) {
    return std::string(libusb_error_name(libusbError)) + " (" + libusb_strerror(libusbError) + ")";
}

std::string Shortage(int systemError) {
    if (systemError == 0) {
        return {};
    }
    return std::string("running out of file descriptors (") + strerrorname_np(systemError) + ": " +
           std::strerror(systemError) + ")";
}

std::string Hex8(std::uint8_t value) { return "0x" + FormatHex(value, 2, HexLetters::Lower); }

std::string Decimal3(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%03u", value);
    return text;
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

void ReportLibusbUnavailable(int libusbError, int descriptorShortage) {
    const std::string shortage = Shortage(descriptorShortage);
    WriteLine("cannot look for USB boards: " + NameLibusbError(libusbError) +
              (shortage.empty() ? "" : "; " + shortage));
}

void ReportUnreadableDevices(const std::vector<UnreadableDevice>& devices) {
    std::string list;
    for (const UnreadableDevice& device : devices) {
        list += (list.empty() ? "" : "; ") + std::string("bus ") + Decimal3(device.bus) +
                ", device " + Decimal3(device.address) + ": " + NameLibusbError(device.libusbError);
    }
    WriteLine("skipped USB devices whose device descriptor could not be read: " + list);
}

void ReportNoMatchingDevice(const std::vector<UsbId>& ids, unsigned index, std::size_t found,
                            int descriptorShortage) {
    if (descriptorShortage != 0) {
        WriteLine("cannot look for USB boards: " + Shortage(descriptorShortage));
        return;
    }
    WriteLine("no matching device for board Ezusb-" + std::to_string(index) +
              ": looked for USB IDs " + FormatUsbIdList(ids) + ", found " + std::to_string(found) +
              " (" + kUsbIdsVariable + " sets other IDs)");
}

void ReportOpenRefused(std::string_view device, int libusbError, int descriptorShortage) {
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
        default: {
            const std::string shortage = Shortage(descriptorShortage);
            WriteLine("cannot open " + board + ": " + NameLibusbError(libusbError) +
                      (shortage.empty() ? "" : "; " + shortage));
            break;
        }
    }
}

void ReportRequestFailure(std::string_view device, std::uint8_t request, int libusbError,
                          unsigned timeoutMs) {
    const std::string board = "the USB board " + std::string(device);
    switch (libusbError) {
        case LIBUSB_ERROR_PIPE:
            break;
        case LIBUSB_ERROR_NO_DEVICE:
            WriteLine(board + " is gone (unplugged?): vendor request " + Hex8(request) + " failed");
            break;
        case LIBUSB_ERROR_TIMEOUT:
            WriteLine(board + " did not answer vendor request " + Hex8(request) + " within " +
                      std::to_string(timeoutMs) + " ms");
            break;
        default:
            WriteLine(board + " failed vendor request " + Hex8(request) + ": " +
                      NameLibusbError(libusbError));
            break;
    }
}

void ReportNoChosenBoard(unsigned index, const BoardChoice& choice, const std::vector<UsbId>& ids,
                         const std::vector<UsbPortPath>& found, int descriptorShortage) {
    if (descriptorShortage != 0) {
        WriteLine("cannot look for USB boards: " + Shortage(descriptorShortage));
        return;
    }
    std::string where;
    for (const UsbPortPath& path : found) {
        where += (where.empty() ? ", at " : ", ") + FormatUsbPortPath(path);
    }
    WriteLine("no matching device for board Ezusb-" + std::to_string(index) + " chosen by " +
              choice.saidAs + ": looked for USB IDs " + FormatUsbIdList(ids) + ", found " +
              std::to_string(found.size()) + where + " (" + kUsbIdsVariable + " sets other IDs)");
}

void ReportMalformedBoardSelector(std::string_view value) {
    WriteLine(std::string(kBoardSelectorVariable) + "=\"" + std::string(value) +
              "\" is malformed: expected " + kBoardSelectorForm);
}

void ReportStringUnreadable(std::string_view what, std::string_view device, int libusbError) {
    WriteLine("cannot read the " + std::string(what) + " of the USB board " + std::string(device) +
              ": " + NameLibusbError(libusbError));
}
