// The vendor requests that the board's firmware answers, in the board code's own terms; their
// values come from the board's protocol, which the firmware and the emulated board read too.
#pragma once

#include <cstdint>

#include "board/vendor_request_block.h"
#include "protocol/board_protocol.h"

constexpr std::uint8_t MODE_REQUEST = BOARD_MODE_REQUEST;
constexpr std::uint8_t WRITE_PORT_REQUEST = BOARD_WRITE_PORT_REQUEST;
constexpr std::uint8_t READ_PORT_REQUEST = BOARD_READ_PORT_REQUEST;

// Every request reads its data stage from the board and addresses the device as a whole, even
// the two that only carry data to it (their payload travels in the value field).
constexpr std::uint8_t DIRECTION_TO_HOST = BOARD_REQUEST_DIRECTION;
constexpr std::uint8_t RECIPIENT_DEVICE = BOARD_REQUEST_RECIPIENT;
static_assert(VENDOR_REQUEST_TYPE == BOARD_REQUEST_KIND);
static_assert((DIRECTION_TO_HOST << 7 | VENDOR_REQUEST_TYPE << 5 | RECIPIENT_DEVICE) ==
              BOARD_REQUEST_TYPE);

constexpr std::uint8_t PORT_A = BOARD_PORT_A;
constexpr std::uint8_t PORT_B = BOARD_PORT_B;
constexpr std::uint8_t PORT_D = BOARD_PORT_D;
// Port numbers are masked to three bits before they reach the board: port 9 is port 1.
constexpr std::uint8_t PORT_NUMBER_MASK = BOARD_PORT_INDEX_MASK;
