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
         "--firmware=board.ihx", "--version", "--boards", "3", "--log", "requests.log"});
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
    EXPECT_EQ(options.logFile, "requests.log");
    EXPECT_TRUE(ParseLauncherOptions({"--blank"}).options.blank);
    EXPECT_TRUE(ParseLauncherOptions({"--gadget", "--blank"}).options.gadget);
    EXPECT_TRUE(ParseLauncherOptions({"--quiet"}).options.quiet);
    EXPECT_EQ(ParseLauncherOptions({"--gadget", "--user=nobody"}).options.user, "nobody");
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

TEST(LauncherOptions, HelpAndVersionAreAnsweredWhateverElseIsRight) {
    struct Case {
        Arguments arguments;
        bool help;
        bool version;
    };
    const Case cases[] = {
        {{"-h"}, true, false},
        {{"--port-a", "5A", "--help"}, true, false},
        {{"--version"}, false, true},
        {{"-v"}, false, true},
        {{"--version", "--help"}, true, true},  // the launcher answers help first
        // After the command's first word they are the command's.
        {{"prog", "--help"}, false, false},
        {{"--", "--version"}, false, false},
    };
    for (const Case& c : cases) {
        const ParsedOptions parsed = ParseLauncherOptions(c.arguments);
        EXPECT_EQ(parsed.error, "") << c.arguments.front();
        EXPECT_EQ(parsed.options.help, c.help) << c.arguments.front();
        EXPECT_EQ(parsed.options.version, c.version) << c.arguments.front();
    }
}

TEST(LauncherOptions, RejectsWhatItCannotUseNamingTheOption) {
    struct Case {
        Arguments arguments;
        const char* named;  // the error names the option at fault
    };
    const Case cases[] = {
        {{"--usb-id", "04b4"}, "--usb-id"},
        {{"--usb-id", "04b4:86130"}, "--usb-id"},
        {{"--usb-id", "x:1"}, "--usb-id"},
        {{"--port-a", "100"}, "--port-a"},
        {{"--port-a", "-1"}, "--port-a"},
        {{"--port-a", ""}, "--port-a"},
        // Given twice, the last counts, but the first is read all the same.
        {{"--port-a", "zz", "--port-a", "1"}, "--port-a"},
        {{"--fault", "0:stall"}, "--fault"},
        {{"--fault", "1:melt"}, "--fault"},
        {{"--fault", "1"}, "--fault"},
        {{"--fault", "1:stall", "--fault", "2:stall"}, "--fault"},
        {{"--unplug-after", "0"}, "--unplug-after"},
        {{"--unplug-after", "+3"}, "--unplug-after"},
        {{"--port-a"}, "--port-a"},
        {{"--firmware", ""}, "--firmware"},
        {{"--no-board=1"}, "no-board"},
        {{"--bogus"}, "--bogus"},
        {{"-x", "prog"}, "-x"},
        // Help is no excuse for a mistyped option, whichever comes first.
        {{"--help", "--bogus"}, "--bogus"},
        {{"-hx"}, "-x"},
        {{"--boards", "0"}, "--boards"},
        {{"--boards", "17"}, "--boards"},
        {{"--boards", "two"}, "--boards"},
        {{"--blank", "--firmware", "board.ihx"}, "--blank"},
        {{"--blank=1"}, "blank"},
        // gadgetfs serves one device, and udev's rules say who may open it.
        {{"--gadget", "--boards", "2"}, "--gadget"},
        {{"--gadget", "--no-board"}, "--gadget"},
        {{"--deny-permission", "--gadget"}, "--gadget"},
        // COMMAND's user is chosen only where the launcher is root, on the system's stack.
        {{"--user", "nobody"}, "--user"},
        {{"--gadget", "--user", ""}, "--user"},
        {{"--log", ""}, "--log"},
        {{"--quiet", "--log", "requests.log"}, "--quiet"},
    };
    for (const Case& c : cases) {
        const std::string error = ParseLauncherOptions(c.arguments).error;
        EXPECT_NE(error.find(c.named), std::string::npos)
            << c.arguments.front() << " " << c.arguments.back() << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;  // one line
    }
}

TEST(LauncherOptions, HelpListsEveryOptionWithItsValueBesideItsDescription) {
    const std::string help = LauncherHelp();
    EXPECT_TRUE(help.starts_with("Usage: fx2-virtual-board [OPTIONS] [--] [COMMAND [ARGS...]]\n"));
    // The manual page's layout: the value's name after the option, the descriptions in one
    // column, a description's further lines under its first.
    for (const char* line : {"\n  --usb-id VID:PID      the board's USB IDs",
                             "\n  --fault N:KIND        the N-th request",
                             "\n                          no-answer  the board never answers",
                             "\n  --no-board            attach no board",
                             "\n  -h, --help            print this help and exit\n"}) {
        EXPECT_NE(help.find(line), std::string::npos) << line;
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
