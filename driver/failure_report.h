// The driver's only output: one line (reason_output.h: standard error unless told otherwise)
// whenever a board cannot be opened or a request fails for a reason the board did not give
// itself, so that the person at the PC learns why the window says it failed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/board_choice.h"
#include "driver/board_selector.h"
#include "usb_id/usb_id_list.h"

// Names one attached device in messages: "04b4:8613 (bus 001, device 002)".
std::string DescribeUsbDevice(UsbId id, std::uint8_t bus, std::uint8_t address);

// A device left out of the search because libusb could not read its device descriptor.
struct UnreadableDevice {
    std::uint8_t bus = 0;
    std::uint8_t address = 0;
    int libusbError = 0;
};

// descriptorShortage: EMFILE or ENFILE when the process ran short of file descriptors meanwhile
// (see descriptor_shortage.h), which is then the true reason; 0 otherwise.
void ReportMalformedUsbIds(std::string_view value);
void ReportLibusbUnavailable(int libusbError, int descriptorShortage);
void ReportUnreadableDevices(const std::vector<UnreadableDevice>& devices);
void ReportNoMatchingDevice(const std::vector<UsbId>& ids, unsigned index, std::size_t found,
                            int descriptorShortage);
// Permission denied, busy, or any other reason libusb gives for refusing the open.
void ReportOpenRefused(std::string_view device, int libusbError, int descriptorShortage);
// Every failure but a stall, which is the board's own answer to the request and stays silent:
// the board is gone, did not answer within timeoutMs, or another libusb error, named.
void ReportRequestFailure(std::string_view device, std::uint8_t request, int libusbError,
                          unsigned timeoutMs);

// A person chose the board behind "Ezusb-index" and none of the boards found is that one; found
// holds where the boards with matching IDs are plugged in.
void ReportNoChosenBoard(unsigned index, const BoardChoice& choice, const std::vector<UsbId>& ids,
                         const std::vector<UsbPortPath>& found, int descriptorShortage);
void ReportMalformedBoardSelector(std::string_view value);
// One of the board's strings ("product string", "serial number") could not be read, after it
// was opened.
void ReportStringUnreadable(std::string_view what, std::string_view device, int libusbError);
