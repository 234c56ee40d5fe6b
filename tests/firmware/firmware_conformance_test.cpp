// The firmware answers the one table of requests and replies as the board model does: the same
// run as tests/emulator/board_rules_test.cpp, on the real image in the simulated chip.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/request_codes.h"
#include "board/usb_board.h"
#include "emulator/chip/firmware_board.h"
#include "emulator/model/board_model.h"
#include "platform/device_names.h"
#include "tests/firmware/firmware_chip.h"
#include "tests/support/behaviour_device.h"
#include "tests/support/board_conformance.h"

namespace {

// A firmware board whose broken rules are kept once it is gone.
class ErrorsKept : public BoardBehaviour {
public:
    ErrorsKept(std::unique_ptr<FirmwareBoard> board, std::vector<std::string>& broken)
        : board_(std::move(board)), broken_(broken) {}
    ~ErrorsKept() override {
        broken_.insert(broken_.end(), board_->ProtocolErrors().begin(),
                       board_->ProtocolErrors().end());
    }
    BoardAnswer Answer(const SetupPacket& setup) override { return board_->Answer(setup); }
    BoardAnswer AnswerWrite(const SetupPacket& setup, std::span<const std::uint8_t> data) override {
        return board_->AnswerWrite(setup, data);
    }
    void SetPortAPins(std::uint8_t pins) override { board_->SetPortAPins(pins); }
    BoardPorts Ports() const override { return board_->Ports(); }

private:
    std::unique_ptr<FirmwareBoard> board_;
    std::vector<std::string>& broken_;
};

TEST(FirmwareConformanceTest, FirmwareAnswersEveryStepOfTheTable) {
    FirmwareBoard board(LoadFirmwareImage(), FindUcsimIdleWaitLibrary(), 0);
    ASSERT_TRUE(board.Ready()) << "the image did not start in s51";
    ExpectBoardConformance(board);
    EXPECT_THAT(board.ProtocolErrors(), ::testing::IsEmpty());
}

// The EEPROM's runs, with each part on the simulated chip's I2C bus: the firmware's I2C code
// drives it through the chip's controller, by the controller's rules.
TEST(FirmwareConformanceTest, FirmwareAnswersTheEepromRuns) {
    const FirmwareImage image = LoadFirmwareImage();
    std::vector<std::string> broken;
    ExpectEepromConformance([&](EepromPart* part) -> std::unique_ptr<BoardBehaviour> {
        auto board = std::make_unique<FirmwareBoard>(image, FindUcsimIdleWaitLibrary(), 0, part);
        EXPECT_TRUE(board->Ready()) << "the image did not start in s51";
        return std::make_unique<ErrorsKept>(std::move(board), broken);
    });
    EXPECT_THAT(broken, ::testing::IsEmpty());
}

// What the board code makes of a board: every result of its requests, then the board's state.
struct Session {
    std::vector<std::int32_t> results;
    BoardPorts ports;
    friend bool operator==(const Session&, const Session&) = default;
};

Session RunTheBoardCode(BoardBehaviour& board) {
    const std::string name = "Agreement";
    ServeDeviceName(
        name, [&board](std::string_view) { return std::make_unique<BehaviourDevice>(board); });
    UsbBoard usb;
    usb.handle = usb.Open(name);
    Session session;
    session.results = {
        usb.SetMode(kOperatingMode),
        usb.WritePort(PORT_B, 0xA5),
        usb.WritePort(PORT_D, 0x3C),
        usb.ReadPort(PORT_A),
        usb.ReadPort(PORT_B),
        usb.ReadPort(PORT_D),
        usb.WritePort(PORT_B + 8, 0x5A),
        usb.ReadPort(PORT_B),
    };
    session.ports = board.Ports();
    usb.Close(usb.handle);
    ServeDeviceName(name, nullptr);
    return session;
}

// The board code, the model and the firmware take their request numbers, request type, reply
// length and ports from one header; this shows they also agree on what those mean: every request
// the program makes, handed over as the driver puts it on the wire, is answered, and the model
// and the firmware answer it alike.
TEST(FirmwareConformanceTest, BoardCodeModelAndFirmwareAgree) {
    BoardModel model(kConformancePortAPins);
    FirmwareBoard firmware(LoadFirmwareImage(), FindUcsimIdleWaitLibrary(), kConformancePortAPins);
    ASSERT_TRUE(firmware.Ready()) << "the image did not start in s51";

    const Session byModel = RunTheBoardCode(model);
    const Session byFirmware = RunTheBoardCode(firmware);
    const std::vector<std::int32_t> expected = {0x0954, 0,    0, kConformancePortAPins,
                                                0xA5,   0x3C, 0, 0x5A};
    EXPECT_EQ(byModel.results, expected);
    EXPECT_EQ(byFirmware.results, expected);
    EXPECT_EQ(byModel.ports, byFirmware.ports);
    EXPECT_THAT(firmware.ProtocolErrors(), ::testing::IsEmpty());
}

}  // namespace
