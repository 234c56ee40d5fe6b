// The three board requests: what goes to the driver and what the methods make of the answer.
#include <gtest/gtest.h>

#include "board/mode_setting.h"
#include "board/usb_board.h"
#include "tests/support/scripted_device.h"
#include "tests/support/sent_request.h"

namespace {

// Read from the raw bytes, not through VendorRequestBlock, so that the record's layout is checked
// too.
SentRequest Decode(const RecordedRequest& recorded) {
    EXPECT_EQ(recorded.input.size(), 10u);
    EXPECT_EQ(recorded.input[0], 1) << "direction: data stage to the host";
    EXPECT_EQ(recorded.input[1], 2) << "vendor request";
    EXPECT_EQ(recorded.input[2], 0) << "recipient: the device";
    EXPECT_EQ(recorded.outputSize, 2u);
    return {recorded.input[4],
            static_cast<std::uint16_t>(recorded.input[6] | recorded.input[7] << 8),
            static_cast<std::uint16_t>(recorded.input[8] | recorded.input[9] << 8)};
}

class BoardRequests : public ::testing::Test {
protected:
    void SetUp() override { board.handle = board.Open("Ezusb-0"); }
    void TearDown() override { board.Close(board.handle); }

    SentRequest OnlyRequest() {
        EXPECT_EQ(served->requests.size(), 1u);
        return Decode(served->requests.back());
    }

    ServedScriptedBoard served;
    UsbBoard board;
};

struct ModeCase {
    ModeSetting setting;
    std::uint16_t word;
};

TEST_F(BoardRequests, SetModePacksEachFieldIntoItsOwnBits) {
    const ModeCase cases[] = {
        {{0, 2, 1, 1, 1, 1, 0}, 0x0954},  // the program's own setting
        {{3, 7, 3, 3, 3, 3, 3}, 0xDFFF},  // every field at its widest: bit 13 stays clear
        {{255, 255, 255, 255, 255, 255, 255}, 0xDFFF},  // oversized fields do not spill
        {{0, 0, 0, 0, 0, 0, 0}, 0x0000},
        {{1, 0, 0, 0, 0, 0, 0}, 0x4000},
        {{0, 4, 0, 0, 0, 0, 0}, 0x1000},
        {{0, 0, 0, 0, 0, 0, 2}, 0x0002},
    };
    for (const ModeCase& c : cases) {
        served->requests.clear();
        EXPECT_EQ(board.SetMode(c.setting), c.word);
        const SentRequest sent = OnlyRequest();
        EXPECT_EQ(sent.request, 0);
        EXPECT_EQ(sent.value, c.word);
        EXPECT_EQ(sent.index, 0);
        EXPECT_NE(board.lastResult, 0);
    }
}

TEST_F(BoardRequests, SetModeKeepsTheReplyAsReceived) {
    served->answer.reply = {0x11, 0x22};
    EXPECT_EQ(board.SetMode(kOperatingMode), 0x0954);
    EXPECT_EQ(board.reply[0], 0x11);
    EXPECT_EQ(board.reply[1], 0x22);
}

TEST_F(BoardRequests, WritePortSendsTheByteToTheMaskedPortAndClearsTheReply) {
    served->answer.reply = {0x77, 0x88};
    EXPECT_EQ(board.WritePort(1, 0xA5), 0);
    SentRequest sent = OnlyRequest();
    EXPECT_EQ(sent.request, 2);
    EXPECT_EQ(sent.value, 0x00A5);
    EXPECT_EQ(sent.index, 1);
    EXPECT_EQ(board.reply[0], 0);
    EXPECT_EQ(board.reply[1], 0);

    served->requests.clear();
    EXPECT_EQ(board.WritePort(9, 0xFF), 0);
    sent = OnlyRequest();
    EXPECT_EQ(sent.index, 1) << "port 9 addresses port 1";
    EXPECT_EQ(sent.value, 0x00FF);
}

TEST_F(BoardRequests, ReadPortCombinesTheTwoReplyBytesLowFirst) {
    served->answer.reply = {0xA5, 0x12};
    EXPECT_EQ(board.ReadPort(0), 0x12A5);
    const SentRequest sent = OnlyRequest();
    EXPECT_EQ(sent.request, 3);
    EXPECT_EQ(sent.value, 0);
    EXPECT_EQ(sent.index, 0);

    served->requests.clear();
    board.ReadPort(12);
    EXPECT_EQ(OnlyRequest().index, 4);
}

TEST_F(BoardRequests, AShortReadKeepsWhatThePreviousRequestLeft) {
    served->answer.reply = {0x34, 0x12};
    EXPECT_EQ(board.ReadPort(0), 0x1234);
    served->answer.reply = {0x56};
    EXPECT_EQ(board.ReadPort(0), 0x1256);
    board.WritePort(1, 0);  // a successful write leaves zeros behind
    EXPECT_EQ(board.ReadPort(0), 0x0056);
}

TEST_F(BoardRequests, AFailedRequestReturnsMinusOneAndLeavesTheReply) {
    served->answer.reply = {0x01, 0x02};
    board.ReadPort(0);
    served->answer.succeed = false;
    EXPECT_EQ(board.SetMode(kOperatingMode), -1);
    EXPECT_EQ(board.lastResult, 0);
    EXPECT_EQ(board.WritePort(1, 5), -1);
    EXPECT_EQ(board.reply[0], 0x01) << "a failed write does not clear the reply";
    EXPECT_EQ(board.ReadPort(0), -1);
    EXPECT_EQ(board.lastResult, 0);
}

TEST(BoardRequestsOnAClosedBoard, AllFailWithoutReachingADevice) {
    ServedScriptedBoard served;
    UsbBoard board;
    board.lastResult = 1;
    EXPECT_EQ(board.SetMode(ModeSetting{}), -1);
    EXPECT_EQ(board.lastResult, 0);
    board.lastResult = 1;
    EXPECT_EQ(board.WritePort(1, 1), -1);
    EXPECT_EQ(board.lastResult, 0);
    board.lastResult = 1;
    EXPECT_EQ(board.ReadPort(0), -1);
    EXPECT_EQ(board.lastResult, 0);
    EXPECT_TRUE(served->requests.empty());
}

}  // namespace
