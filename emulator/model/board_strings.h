// The strings an emulated board names itself with, answered as a host asks for them: the
// standard GET_DESCRIPTOR(STRING) request on endpoint 0. String 0 lists the languages (US English
// only); strings 1 and up are the texts, ASCII widened to UTF-16LE, as the firmware sends them.
// With no strings of its own (a blank chip), and once the board it wraps has re-enumerated with
// firmware of its own, every request goes to that board, which then answers for its strings
// itself. Every other request always goes to the board it wraps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/model/board_behaviour.h"

// The indexes and texts of the board's firmware (firmware/descriptors.c).
inline constexpr std::uint8_t kManufacturerStringIndex = 1;
inline constexpr std::uint8_t kProductStringIndex = 2;
// Our firmware has no serial number; an emulated board may be given one, at this index.
inline constexpr std::uint8_t kSerialNumberStringIndex = 3;
inline constexpr std::string_view kFirmwareManufacturer = "fx2-control";
inline constexpr std::string_view kFirmwareProduct = "fx2-control board";

class BoardWithStrings : public BoardBehaviour {
public:
    // strings[0] is string 1.
    BoardWithStrings(std::unique_ptr<BoardBehaviour> board, std::vector<std::string> strings);

    BoardAnswer Answer(const SetupPacket& setup) override;
    BoardAnswer AnswerWrite(const SetupPacket& setup, std::span<const std::uint8_t> data) override {
        return board_->AnswerWrite(setup, data);
    }
    std::optional<BoardDescriptors> Reenumerate() override;
    std::optional<BoardDescriptors> Descriptors() const override { return board_->Descriptors(); }
    void SetPortAPins(std::uint8_t pins) override { board_->SetPortAPins(pins); }
    BoardPorts Ports() const override { return board_->Ports(); }
    // Its strings come from memory; the rest is the wrapped board's business.
    bool AnswersAtOnce() const override { return board_->AnswersAtOnce(); }

private:
    std::unique_ptr<BoardBehaviour> board_;
    std::vector<std::string> strings_;
};

// A string descriptor of ASCII text, widened to UTF-16LE as the firmware does.
std::vector<std::uint8_t> StringDescriptor(std::string_view text);

// The board's strings for a product string: the firmware's manufacturer and the product, and the
// serial number where there is one; none at all for an empty product.
std::vector<std::string> BoardStrings(std::string_view product, std::string_view serialNumber = {});
