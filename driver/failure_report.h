// The driver's only output: one line on standard error when a board cannot be opened or stops
// answering, so that the person at the PC learns why the window says it failed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/usb_id_list.h"

// Names one attached device in messages: "04b4:8613 (bus 001, device 002)".
std::string DescribeUsbDevice(UsbId id, std::uint8_t bus, std::uint8_t address);

void ReportMalformedUsbIds(std::string_view value);
void ReportLibusbUnavailable(int libusbError);
void ReportNoMatchingDevice(const std::vector<UsbId>& ids, unsigned index, std::size_t found);
// Permission denied, busy, or any other reason libusb gives for refusing the open.
void ReportOpenRefused(std::string_view device, int libusbError);
// Speaks only of a board that is gone or did not answer in time; other failures (a stall, an
// I/O error) are the request's own outcome and stay silent.
void ReportRequestFailure(std::string_view device, std::uint8_t request, int libusbError);
