// Opening, closing and the request record, against a scripted device.
#include "board/usb_board.h"

#include <gtest/gtest.h>

#include <string>

#include "board/vendor_request_block.h"
#include "tests/support/scripted_device.h"

namespace {

TEST(UsbBoardConnection, StartsClosedAndOpensByNameWithoutStoringTheHandle) {
    ServedScriptedBoard served;
    UsbBoard board;
    EXPECT_EQ(board.handle, INVALID_HANDLE_VALUE);

    const HANDLE opened = board.Open("Ezusb-0");
    EXPECT_NE(opened, INVALID_HANDLE_VALUE);
    EXPECT_EQ(board.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(served->opens, 1);

    board.handle = opened;
    EXPECT_NE(board.Close(board.handle), 0);
    EXPECT_EQ(board.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(served->closes, 1);
    // Closing again hands INVALID_HANDLE_VALUE to the platform, which refuses it.
    EXPECT_EQ(board.Close(board.handle), 0);
    EXPECT_EQ(board.handle, INVALID_HANDLE_VALUE);
}

TEST(UsbBoardConnection, OpeningTwiceGivesTwoLiveHandles) {
    ServedScriptedBoard served;
    UsbBoard board;
    const HANDLE first = board.Open("Ezusb-0");
    const HANDLE second = board.Open("Ezusb-0");
    EXPECT_NE(first, second);
    EXPECT_NE(board.Close(first), 0);
    EXPECT_NE(board.Close(second), 0);
}

TEST(UsbBoardConnection, AFailedCloseKeepsTheBoardOpen) {
    ServedScriptedBoard served;
    UsbBoard board;
    board.handle = board.Open("Ezusb-0");
    const HANDLE opened = board.handle;
    served->refuseClose = true;
    EXPECT_EQ(board.Close(board.handle), 0);
    EXPECT_EQ(board.handle, opened);
    served->refuseClose = false;
    EXPECT_NE(board.Close(board.handle), 0);
}

TEST(UsbBoardConnection, UnknownNamesAndOverlongNamesDoNotOpen) {
    UsbBoard board;
    EXPECT_EQ(board.Open("NoSuchDevice"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(board.Open(""), INVALID_HANDLE_VALUE);

    // The longest name that fits the 80-byte path opens; one more character must fail cleanly
    // instead of running past the path.
    const std::string longest(UsbBoard::kMaxDeviceNameLength, 'n');
    ServedScriptedBoard fits(longest);
    const HANDLE opened = board.Open(longest);
    EXPECT_NE(opened, INVALID_HANDLE_VALUE);
    board.Close(opened);

    const std::string tooLong = longest + "n";
    ServedScriptedBoard wouldFit(tooLong);
    EXPECT_EQ(board.Open(tooLong), INVALID_HANDLE_VALUE);
    EXPECT_EQ(wouldFit->opens, 0);
}

TEST(VendorRequestRecord, IsTenLittleEndianBytesWithTheSpareBytesZero) {
    ServedScriptedBoard served;
    UsbBoard board;
    const HANDLE h = board.Open("Ezusb-0");
    std::uint8_t reply[2] = {};
    DWORD count = 0;
    ASSERT_NE(board.VendorRequest(h, 1, 0, 0x5A, 0x0954, 0x1234, reply, 2, &count), 0);

    ASSERT_EQ(served->requests.size(), 1u);
    const RecordedRequest& sent = served->requests[0];
    EXPECT_EQ(sent.code, 0x00222059u);
    EXPECT_EQ(sent.outputSize, 2u);
    const std::vector<std::uint8_t> expected{1, 2, 0, 0, 0x5A, 0, 0x54, 0x09, 0x34, 0x12};
    EXPECT_EQ(sent.input, expected);
    board.Close(h);
}

TEST(VendorRequestRecord, ARequestWithoutAnOpenDeviceFailsAndChangesNothing) {
    UsbBoard board;
    std::uint8_t reply[2] = {0xAB, 0xCD};
    DWORD count = 77;
    EXPECT_EQ(board.VendorRequest(board.handle, 1, 0, 3, 0, 0, reply, 2, &count), 0);
    EXPECT_EQ(reply[0], 0xAB);
    EXPECT_EQ(reply[1], 0xCD);
    EXPECT_EQ(board.handle, INVALID_HANDLE_VALUE);
}

}  // namespace
