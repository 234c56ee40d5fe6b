// What every USB end that serves a board (the umockdev testbed, the kernel's gadgetfs) does
// alike with the board's answers, so that a board behaves and logs the same behind either.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "emulator/model/board_behaviour.h"

// The board's answer; whatever a board throws ends its work, as a board that stops answering.
BoardAnswer AnswerOf(BoardBehaviour& board, const SetupPacket& setup,
                     std::span<const std::uint8_t> data);
// The bytes that travel to the host for this answer: at most wLength of a reply to a request
// that reads; nothing for a write, a stall or no answer.
std::vector<std::uint8_t> ReplyOnTheWire(const SetupPacket& setup, const BoardAnswer& answer);
// How a re-enumerated board shows itself in the log: 04B4:8613 "fx2-control board".
std::string ShownAs(const BoardDescriptors& descriptors);
// True for a device descriptor a host can enumerate (IDs included).
bool Enumerable(const BoardDescriptors& descriptors);
