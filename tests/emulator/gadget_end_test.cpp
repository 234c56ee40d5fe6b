// The board's gadgetfs end as far as it runs without a kernel: what it writes to the controller,
// what it does on endpoint 0 for each answer, and how it learns that the host gave a request up.
// The end itself, on a real kernel, is proven by the tests in tests/vm.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "emulator/gadget/endpoint0_step.h"
#include "emulator/gadget/functionfs_gadget.h"
#include "emulator/gadget/gadgetfs_layout.h"
#include "emulator/gadget/gadgetfs_mount.h"
#include "emulator/gadget/host_transfers.h"
#include "emulator/model/board_descriptors.h"

namespace {

using Kind = Endpoint0Step::Kind;

constexpr SetupPacket kReadPort{0xC0, 3, 0, 0, 2};
constexpr SetupPacket kLoaderWrite{0x40, 0xA0, 0xE600, 0, 1};
constexpr SetupPacket kWriteWithoutData{0x40, 0x10, 0, 0, 0};

BoardAnswer Answer(RequestOutcome outcome, std::vector<std::uint8_t> data = {}) {
    return {outcome, std::move(data)};
}

// A machine with a real device controller beside dummy_hcd's: the board goes on dummy_hcd's
// alone, or nowhere.
TEST(DeviceController, OnlyDummyHcdsIsEverTaken) {
    struct Case {
        std::vector<std::string> controllers;
        std::string taken;
    };
    const Case cases[] = {
        {{"fe980000.usb", "dummy_udc.0"}, "dummy_udc.0"},
        {{"dummy_udc.10", "dummy_udc.2", "3f980000.usb"}, "dummy_udc.2"},
        {{"fe980000.usb"}, ""},
        {{"dummy_udc.", "dummy_udc.x", "my_dummy_udc.0"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DummyHcdController(c.controllers), c.taken) << c.controllers.size();
    }
    // gadgetfs names its file after the controller it took.
    EXPECT_TRUE(IsDummyHcdControllerFile("/run/fx2-gadgetfs.x/dummy_udc"));
    EXPECT_FALSE(IsDummyHcdControllerFile("/run/fx2-gadgetfs.x/fe980000.usb"));
    EXPECT_FALSE(IsDummyHcdControllerFile("/run/fx2-gadgetfs.x/dwc2"));
}

TEST(GadgetfsLayout, TagThenBothSpeedsConfigurationsThenTheDevice) {
    const BoardDescriptors descriptors = PowerUpDescriptors(0x04B4, 0x8613, "fx2-control board");
    const std::vector<std::uint8_t> layout = GadgetfsConfiguration(descriptors);
    const std::size_t configuration = descriptors.configuration.size();
    ASSERT_EQ(layout.size(), 4 + 2 * configuration + 18);
    EXPECT_EQ(std::vector<std::uint8_t>(layout.begin(), layout.begin() + 4),
              (std::vector<std::uint8_t>{0, 0, 0, 0}));
    for (std::size_t speed = 0; speed < 2; ++speed) {
        const auto start = layout.begin() + 4 + static_cast<long>(speed * configuration);
        EXPECT_EQ(std::vector<std::uint8_t>(start, start + static_cast<long>(configuration)),
                  descriptors.configuration);
    }
    EXPECT_EQ(std::vector<std::uint8_t>(layout.end() - 18, layout.end()), descriptors.device);
}

TEST(PowerUpDescriptors, TheBoardNamesItselfABlankChipDoesNot) {
    const BoardDescriptors named = PowerUpDescriptors(0x04B4, 0x8613, "fx2-control board");
    EXPECT_EQ(named.device[14], 1);  // iManufacturer
    EXPECT_EQ(named.device[15], 2);  // iProduct
    EXPECT_EQ(named.manufacturer, "fx2-control");
    const BoardDescriptors blank = PowerUpDescriptors(0x04B4, 0x8613, "");
    EXPECT_EQ(blank.device[14], 0);
    EXPECT_EQ(blank.device[15], 0);
    EXPECT_TRUE(blank.product.empty());
}

struct StepCase {
    const char* what;
    SetupPacket setup;
    BoardAnswer answer;
    Endpoint0Step expected;
};

TEST(Endpoint0Step, EachAnswerAsGadgetfsCarriesItOut) {
    const std::vector<StepCase> cases = {
        {"a reply is the data stage",
         kReadPort,
         Answer(RequestOutcome::Replied, {0x5A, 0}),
         {Kind::Send, {0x5A, 0}}},
        {"never more than the host asked for",
         kReadPort,
         Answer(RequestOutcome::Replied, {1, 2, 3, 4}),
         {Kind::Send, {1, 2}}},
        {"a short reply sends what is left",
         kReadPort,
         Answer(RequestOutcome::ShortReply, {0x5A}),
         {Kind::Send, {0x5A}}},
        {"a refused read stalls", kReadPort, Answer(RequestOutcome::Stalled), {Kind::Stall}},
        {"no answer leaves the host waiting",
         kReadPort,
         Answer(RequestOutcome::NoAnswer),
         {Kind::Hold}},
        {"a write without data is acknowledged",
         kWriteWithoutData,
         Answer(RequestOutcome::Replied),
         {Kind::Acknowledge}},
        {"a refused write without data stalls",
         kWriteWithoutData,
         Answer(RequestOutcome::Stalled),
         {Kind::Stall}},
        {"a write with data is done already",
         kLoaderWrite,
         Answer(RequestOutcome::Stalled),
         {Kind::Nothing}},
    };
    for (const StepCase& c : cases) {
        EXPECT_EQ(StepFor(c.setup, c.answer), c.expected) << c.what;
    }
}

TEST(Endpoint0Step, OnlyTheConfigurationAndInterfaceSettingsStayWithTheEnd) {
    EXPECT_TRUE(AcknowledgedByTheEnd({0x00, 9, 1, 0, 0}));   // SET_CONFIGURATION
    EXPECT_TRUE(AcknowledgedByTheEnd({0x01, 11, 0, 0, 0}));  // SET_INTERFACE
    EXPECT_FALSE(AcknowledgedByTheEnd({0xC0, 9, 0, 0, 2}));  // a vendor request numbered 9
    EXPECT_FALSE(AcknowledgedByTheEnd(kReadPort));
}

class HostTransfers : public ::testing::Test {
protected:
    void TearDown() override { std::remove(path_.c_str()); }
    const std::string& Listing(const std::string& text) {
        std::ofstream(path_) << text;
        return path_;
    }
    std::string path_ = ::testing::TempDir() + "gadget_end_test_urbs";
};

TEST_F(HostTransfers, AControlTransferListedOnEndpoint0MeansTheHostWaits) {
    EXPECT_TRUE(HostWaitsOnEndpoint0(Listing("urb/00000000a1b2c3d4 hs ep0 len 0/2\n")));
    EXPECT_FALSE(HostWaitsOnEndpoint0(Listing("urb/00000000a1b2c3d4 hs ep1in-bulk len 0/512\n")));
    EXPECT_FALSE(HostWaitsOnEndpoint0(Listing("")));
    EXPECT_FALSE(HostWaitsOnEndpoint0(path_ + ".missing"));
}

}  // namespace
