#include "virtual_board/launcher_options.h"

#include <gtest/gtest.h>

namespace {

using Arguments = std::vector<std::string>;

TEST(LauncherOptions, DefaultsAreTheFactoryBoardAndTheProgramBesideTheLauncher) {
    const ParsedOptions parsed = ParseLauncherOptions({});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.vendorId, 0x04B4);
    EXPECT_EQ(parsed.options.productId, 0x8613);
    EXPECT_TRUE(parsed.options.command.empty());
    EXPECT_EQ(parsed.options.boards, 1u);
    EXPECT_FALSE(parsed.options.faults.stallOn || parsed.options.faults.noAnswerOn ||
                 parsed.options.faults.shortReplyOn || parsed.options.faults.unplugAfter);
}

TEST(LauncherOptions, ReadsEveryOptionInBothSpellings) {
    const ParsedOptions parsed = ParseLauncherOptions(
        {"--usb-id", "1234:abcd", "--port-a=5A", "--fault", "2:stall", "--fault=3:no-answer",
         "--fault", "4:short", "--unplug-after", "7", "--no-board", "--deny-permission",
         "--firmware=board.ihx", "--version", "--boards", "3"});
    ASSERT_EQ(parsed.error, "");
    const LauncherOptions& options = parsed.options;
    EXPECT_EQ(options.vendorId, 0x1234);
    EXPECT_EQ(options.productId, 0xABCD);
    EXPECT_EQ(options.portA, 0x5A);
    EXPECT_EQ(options.faults.stallOn, 2u);
    EXPECT_EQ(options.faults.noAnswerOn, 3u);
    EXPECT_EQ(options.faults.shortReplyOn, 4u);
    EXPECT_EQ(options.faults.unplugAfter, 7u);
    EXPECT_TRUE(options.noBoard);
    EXPECT_TRUE(options.denyPermission);
    EXPECT_EQ(options.firmware, "board.ihx");
    EXPECT_TRUE(options.version);
    EXPECT_EQ(options.boards, 3u);
    EXPECT_TRUE(ParseLauncherOptions({"--blank"}).options.blank);
}

TEST(LauncherOptions, TheCommandStartsAfterDashDashOrAtTheFirstWordThatIsNoOption) {
    struct Case {
        Arguments arguments;
        Arguments command;
    };
    const Case cases[] = {
        // Options after the command belong to the command, not to the launcher.
        {{"--port-a", "1", "prog", "--no-board"}, {"prog", "--no-board"}},
        {{"--", "--prog", "-x"}, {"--prog", "-x"}},
        {{"--no-board", "--"}, {}},
    };
    for (const Case& c : cases) {
        const ParsedOptions parsed = ParseLauncherOptions(c.arguments);
        EXPECT_EQ(parsed.error, "") << c.arguments.front();
        EXPECT_EQ(parsed.options.command, c.command) << c.arguments.front();
    }
    EXPECT_FALSE(ParseLauncherOptions({"--", "--no-board"}).options.noBoard);
}

TEST(LauncherOptions, RejectsWhatItCannotUseWithAReason) {
    const Arguments bad[] = {
        {"--usb-id", "04b4"},
        {"--usb-id", "04b4:86130"},
        {"--usb-id", "x:1"},
        {"--port-a", "100"},
        {"--port-a", "-1"},
        {"--port-a", ""},
        {"--fault", "0:stall"},
        {"--fault", "1:melt"},
        {"--fault", "1"},
        {"--fault", "1:stall", "--fault", "2:stall"},
        {"--unplug-after", "0"},
        {"--unplug-after", "+3"},
        {"--port-a"},
        {"--firmware", ""},
        {"--no-board=1"},
        {"--bogus"},
        {"--boards", "0"},
        {"--boards", "17"},
        {"--boards", "two"},
        {"--blank", "--firmware", "board.ihx"},
        {"--blank=1"},
    };
    for (const Arguments& arguments : bad) {
        EXPECT_NE(ParseLauncherOptions(arguments).error, "")
            << arguments.front() << " " << arguments.back();
    }
}

TEST(HexByte, AcceptsOneOrTwoDigitsWithOrWithoutPrefix) {
    EXPECT_EQ(ParseHexByte("5a"), 0x5A);
    EXPECT_EQ(ParseHexByte("0xFF"), 0xFF);
    EXPECT_EQ(ParseHexByte("7"), 0x07);
    EXPECT_EQ(ParseHexByte("0x"), std::nullopt);
    EXPECT_EQ(ParseHexByte("G1"), std::nullopt);
    EXPECT_EQ(ParseHexByte("1FF"), std::nullopt);
}

}  // namespace
