// The USB driver behind the device names "Ezusb-N", on libusb-1.0.
//
// It stands in for the board's own kernel driver and keeps to that driver's interface: it knows
// the vendor-request control by its code and 10-byte record, not the board code that fills them.
//
// Boards: the USB IDs 04b4:8613 (the chip's own, with no EEPROM), or the list in the environment
// variable FX2_CONTROL_USB_IDS ("vid:pid[,vid:pid...]", hexadecimal). Board N is the N-th
// attached device with one of those IDs, counted from 0 by bus number, then port path, then
// device address (board_search.h); the board behind index 0 may be chosen (board_choice.h), and
// ListEzusbBoards (board_list.h) shows them all in that order.
//
// Requests: each vendor request is one control transfer on endpoint 0, bounded by
// kEzusbTransferTimeoutMs so that a board that never answers fails the request instead of
// holding the window for ever.
//
// Open boards share one libusb context, made by the first open and ended by the last close, so a
// board kept open costs only its device node.
//
// Messages: one line on standard error, starting "fx2-control: ", when a board cannot be opened
// (not found, the USB devices cannot be listed, the process has no file descriptor left,
// permission denied, busy, other libusb error), once per open when devices were skipped because
// their descriptor could not be read, and when a request fails for any reason but a stall (the
// board is gone, did not answer in time, or another libusb error, named). A stall is the board's
// refusal of that request and fails it silently. Nothing else is written.
#pragma once

#include <memory>

#include "platform/device.h"

// How long one control transfer may take: 1000 ms, enough for any board that answers at all.
inline constexpr unsigned kEzusbTransferTimeoutMs = 1000;

// Bounds the requests of boards opened from now on by another time and returns the bound it
// replaces. The program never calls it: tests do, so that a board that never answers costs them
// milliseconds instead of a second.
unsigned ReplaceEzusbTransferTimeoutMs(unsigned milliseconds);
// The bound that boards opened now get.
unsigned EzusbTransferTimeoutMs();

// Opens the index-th attached board (from 0), or for index 0 the board a person chose. On failure
// writes one line to standard error saying why and returns null.
std::unique_ptr<Device> OpenEzusbDevice(unsigned index);
