#include "window/command_line.h"

#include <gtest/gtest.h>

namespace {

using Action = CommandLine::Action;

CommandLine Parse(QStringList arguments) {
    arguments.prepend(QStringLiteral("fx2-control"));
    return ParseCommandLine(arguments);
}

TEST(CommandLine, QtsOwnOptionsPassThroughToTheApplication) {
    const QStringList lines[] = {
        {},
        {"-platform", "offscreen"},
        {"--platform=xcb"},
        {"-display", ":1", "-style", "fusion", "-reverse"},
        {"-name", "fx2", "-qwindowgeometry", "300x200+0+0"},
    };
    for (const QStringList& line : lines) {
        const CommandLine parsed = Parse(line);
        EXPECT_EQ(parsed.action, Action::Run) << line.join(' ').toStdString();
        EXPECT_EQ(parsed.text, QString()) << line.join(' ').toStdString();
    }
}

TEST(CommandLine, HelpAndVersionInEitherSpelling) {
    for (const char* spelling : {"-h", "--help", "-help"}) {
        const CommandLine parsed = Parse({spelling});
        EXPECT_EQ(parsed.action, Action::ShowHelp) << spelling;
        EXPECT_TRUE(parsed.text.startsWith("Usage: fx2-control [OPTIONS]\n")) << spelling;
    }
    for (const char* spelling : {"-v", "--version"}) {
        const CommandLine parsed = Parse({spelling});
        EXPECT_EQ(parsed.action, Action::ShowVersion) << spelling;
        EXPECT_EQ(parsed.text, QStringLiteral("fx2-control " FX2_CONTROL_VERSION "\n")) << spelling;
    }
}

TEST(CommandLine, BoardChoosesTheBoardBehindTheNameTheWindowOpens) {
    const CommandLine byPath = Parse({"--board", "1-1.4"});
    EXPECT_EQ(byPath.action, Action::Run);
    ASSERT_TRUE(byPath.board);
    EXPECT_EQ(byPath.board->selector, ParseBoardSelector("1-1.4"));
    EXPECT_EQ(byPath.board->saidAs, "--board 1-1.4");
    EXPECT_EQ(Parse({"--board=2"}).board->selector, BoardSelector{2u});
    EXPECT_EQ(Parse({"-board", "0", "-platform", "offscreen"}).board->selector, BoardSelector{0u});
    EXPECT_EQ(Parse({"--board", "serial:RIG 1"}).board->selector,
              BoardSelector{BoardSerial{"RIG 1"}});
    EXPECT_FALSE(Parse({}).board);
}

TEST(CommandLine, DashDashEndsTheOptions) {
    EXPECT_EQ(Parse({"--"}).action, Action::Run);
    const CommandLine before = Parse({"--board", "2", "--"});
    EXPECT_EQ(before.action, Action::Run);
    EXPECT_EQ(before.board->selector, BoardSelector{2u});
}

TEST(CommandLine, RefusesWhatItDoesNotKnowAndSaysWhereHelpIs) {
    struct Case {
        QStringList line;
        QString reason;
    };
    const Case cases[] = {
        {{"--bogus"}, "Unknown option 'bogus'."},
        {{"-x"}, "Unknown option 'x'."},
        {{"-platform"}, "Missing value after '-platform'."},
        {{"--version=2"}, "Unexpected value after '--version'."},
        {{"board"}, "unexpected argument 'board'"},
        // After "--" nothing is an option, and the window takes no other words.
        {{"--", "--board", "1"}, "unexpected argument '--board'"},
        {{"--", "-platform", "xcb"}, "unexpected argument '-platform'"},
        {{"--board"}, "Missing value after '--board'."},
        {{"--board", "1.4"},
         "bad --board '1.4': expected a board's index, such as 0, its bus and port path, such as "
         "1-1.4, or serial: and its serial number, such as serial:RIG1"},
    };
    for (const Case& c : cases) {
        const CommandLine parsed = Parse(c.line);
        EXPECT_EQ(parsed.action, Action::Fail) << c.line.join(' ').toStdString();
        EXPECT_EQ(parsed.text,
                  QStringLiteral("fx2-control: %1\nTry 'fx2-control --help'.\n").arg(c.reason))
            << c.line.join(' ').toStdString();
    }
}

}  // namespace
