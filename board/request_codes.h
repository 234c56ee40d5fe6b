// The vendor requests that the board's firmware answers.
#pragma once

#include <cstdint>

constexpr std::uint8_t MODE_REQUEST = 0;
constexpr std::uint8_t WRITE_PORT_REQUEST = 2;
constexpr std::uint8_t READ_PORT_REQUEST = 3;

// Every request reads its data stage from the board and addresses the device as a whole, even
// the two that only carry data to it (their payload travels in the value field).
constexpr std::uint8_t DIRECTION_TO_HOST = 1;
constexpr std::uint8_t RECIPIENT_DEVICE = 0;

constexpr std::uint8_t PORT_A = 0;
constexpr std::uint8_t PORT_B = 1;
constexpr std::uint8_t PORT_D = 3;
// Port numbers are masked to three bits before they reach the board: port 9 is port 1.
constexpr std::uint8_t PORT_NUMBER_MASK = 7;
