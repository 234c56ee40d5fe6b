// fx2ctl as a process of its own, run against a board emulated in this test's process: what only
// a whole process shows, its lines reaching a pipe as they are made and signals sent to it by pid
// ending watch and mon.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "emulator/usb/preloaded_environment.h"
#include "process/child_process.h"
#include "tests/support/eeprom_board.h"
#include "tests/support/emulated_board.h"

namespace {

using ::testing::ContainsRegex;
using ::testing::IsEmpty;

// The local time, with its offset from UTC.
constexpr const char* kTime =
    R"(20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\.[0-9][0-9][0-9])"
    R"([+-][0-9][0-9]:[0-9][0-9])";
constexpr auto kPatience = std::chrono::seconds(10);

// fx2ctl running with its standard output and error in pipes.
class Fx2ctlProcess {
public:
    // redirection: a shell's, applied before fx2ctl starts ("<&-" closes standard input).
    // terminal: standard error is a terminal's (a pseudo-terminal's, raw: what is written
    // arrives as it is).
    explicit Fx2ctlProcess(const std::vector<std::string>& arguments,
                           const std::string& redirection = "", bool terminal = false) {
        int out[2];
        int err[2];
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        if (terminal) {
            termios raw{};
            cfmakeraw(&raw);
            EXPECT_EQ(openpty(&err[0], &err[1], nullptr, &raw, nullptr), 0);
            fcntl(err[0], F_SETFD, FD_CLOEXEC);
            fcntl(err[1], F_SETFD, FD_CLOEXEC);
        } else {
            EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
        }
        ChildLaunch child;
        child.command = {FX2CTL_PROGRAM};
        if (!redirection.empty()) {
            child.command = {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirection, FX2CTL_PROGRAM};
        }
        child.command.insert(child.command.end(), arguments.begin(), arguments.end());
        child.environment = EnvironmentWithUmockdevPreload();
        child.standardOutput = out[1];
        child.standardError = err[1];
        pid_ = SpawnChild(child);
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~Fx2ctlProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
        close(err_);
    }

    // The next line of standard output, as soon as it arrives; empty if none came in time.
    std::string NextLine() {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (true) {
            if (const std::size_t end = outText_.find('\n'); end != std::string::npos) {
                std::string line = outText_.substr(0, end + 1);
                outText_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{out_, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                return {};
            }
            char buffer[256];
            const ssize_t got = read(out_, buffer, sizeof buffer);
            if (got <= 0) {
                return {};
            }
            outText_.append(buffer, static_cast<std::size_t>(got));
        }
    }

    void Signal(int signal) { kill(pid_, signal); }

    // The exit status, or -1 if it did not end in time.
    int Exit() {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return -1;
            }
            usleep(1000);
        }
        pid_ = -1;
        return ExitStatusOf(status);
    }

    std::string RestOfOutput() { return outText_ + Drain(out_); }
    std::string Errors() { return Drain(err_); }

private:
    static std::string Drain(int fd) {
        std::string text;
        char buffer[256];
        ssize_t got = 0;
        while ((got = read(fd, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string outText_;
};

TEST(Fx2ctlProcess, WatchLinesReachAPipeAtOnceAndASignalEndsItCleanly) {
    for (const int signal : {SIGINT, SIGTERM}) {
        EmulatedBoardOptions options;
        options.portAPins = 0x5A;
        EmulatedBoardForTest emulated(options);
        Fx2ctlProcess watch({"watch", "A", "--interval", "1"});
        EXPECT_THAT(watch.NextLine(), ContainsRegex(std::string("^") + kTime + " 0x5A\n$"));
        // Still watching: the change comes through while the process runs, not at its end.
        emulated.Board().SetPortAPins(0x3C);
        EXPECT_THAT(watch.NextLine(), ContainsRegex(std::string("^") + kTime + " 0x3C\n$"));
        watch.Signal(signal);
        EXPECT_EQ(watch.Exit(), 0) << strsignal(signal);
        EXPECT_THAT(watch.RestOfOutput(), IsEmpty());
        EXPECT_THAT(watch.Errors(), IsEmpty());
    }
}

TEST(Fx2ctlProcess, MonLinesReachAPipeAtOnceAndASignalEndsItCleanly) {
    const std::string edge = std::string(R"(^[0-9]+\.[0-9]{9})") + "\t";
    for (const int signal : {SIGINT, SIGTERM}) {
        EmulatedBoardForTest emulated;
        Fx2ctlProcess mon({"mon", "A3", "A0", "--interval", "1"});
        // Once it reads, the pins change: each edge comes through while the process runs.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (emulated.Requests().size() < 3 && std::chrono::steady_clock::now() < deadline) {
            usleep(1000);
        }
        emulated.Board().SetPortAPins(0x08);
        EXPECT_THAT(mon.NextLine(), ContainsRegex(edge + "rising\tA3\n$"));
        emulated.Board().SetPortAPins(0x01);
        EXPECT_THAT(mon.NextLine(), ContainsRegex(edge + "falling\tA3\n$"));
        EXPECT_THAT(mon.NextLine(), ContainsRegex(edge + "rising\tA0\n$"));
        mon.Signal(signal);
        EXPECT_EQ(mon.Exit(), 0) << strsignal(signal);
        EXPECT_THAT(mon.RestOfOutput(), IsEmpty());
        EXPECT_THAT(mon.Errors(), IsEmpty());
    }
}

TEST(Fx2ctlProcess, ExitStatusesOfTheWholeProgram) {
    EmulatedBoardForTest emulated(EmulatedBoardForTest::NoBoard{});
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* out;  // the start of standard output
        const char* err;  // the start of standard error
    } cases[] = {
        {{"--help"}, 0, "Usage: fx2ctl", ""},
        {{"--version"}, 0, "fx2ctl ", ""},
        {{"list"}, 0, "", ""},
        {{"read", "A"}, 1, "", "fx2-control: no board attached"},
        {{"read", "F"}, 2, "", "fx2ctl: bad PORT 'F'"},
        {{"mon", "A3", "--count", "0"}, 2, "", "fx2ctl: bad --count '0'"},
        {{"get", "A3"}, 1, "", "fx2-control: no board attached"},
    };
    for (const auto& c : cases) {
        Fx2ctlProcess fx2ctl(c.arguments);
        EXPECT_EQ(fx2ctl.Exit(), c.status) << c.arguments.front();
        EXPECT_THAT(fx2ctl.RestOfOutput(), ::testing::StartsWith(c.out));
        EXPECT_THAT(fx2ctl.Errors(), ::testing::StartsWith(c.err));
    }
}

// Started with a standard descriptor closed, fx2ctl holds it open on /dev/null first: the next
// descriptor it opened (libusb's eventfd) would take its number, and its lines would go there.
TEST(Fx2ctlProcess, AClosedStandardDescriptorIsNoPlaceForTheBoardsFiles) {
    EmulatedBoardOptions options;
    options.portAPins = 0x5A;
    EmulatedBoardForTest emulated(options);
    const struct {
        const char* redirection;
        const char* out;
    } cases[] = {{"<&-", "0x5A\n"}, {">&-", ""}, {"2>&-", "0x5A\n"}};
    for (const auto& c : cases) {
        Fx2ctlProcess fx2ctl({"read", "A"}, c.redirection);
        EXPECT_EQ(fx2ctl.Exit(), 0) << c.redirection;
        EXPECT_EQ(fx2ctl.RestOfOutput(), c.out) << c.redirection;
        EXPECT_THAT(fx2ctl.Errors(), IsEmpty()) << c.redirection;
    }
}

// A part of 16 KB takes seconds on a real board: a person at a terminal sees how far it is, on
// one line written over; a log or a pipe gets none of it.
TEST(Fx2ctlProcess, AProgressLineGoesToATerminalAlone) {
    EepromBoardForTest board(PartOfSize(4096));
    for (const bool terminal : {true, false}) {
        Fx2ctlProcess erase({"eeprom", "erase", "--force"}, "", terminal);
        EXPECT_EQ(erase.Exit(), 0);
        EXPECT_EQ(erase.RestOfOutput(),
                  "erased 4096 bytes of the EEPROM, read back and compared\n"
                  "next power-up: a blank chip (04b4:8613): the EEPROM boots nothing\n");
        const std::string errors = erase.Errors();
        if (!terminal) {
            EXPECT_THAT(errors, IsEmpty());
            continue;
        }
        // Byte 0, then 64 bytes a request from byte 8 on, then bytes 1 to 7; then all of it read
        // back, 64 a request from byte 1 on, and byte 0 last.
        EXPECT_THAT(errors, ::testing::StartsWith("\rwriting: 1 of 4096 bytes"
                                                  "\rwriting: 57 of 4096 bytes"
                                                  "\rwriting: 121 of 4096 bytes"));
        EXPECT_THAT(errors, ::testing::HasSubstr("\rwriting: 4089 of 4096 bytes"
                                                 "\rwriting: 4096 of 4096 bytes\n"
                                                 "\rreading back: 64 of 4096 bytes"));
        EXPECT_THAT(errors, ::testing::EndsWith("\rreading back: 4096 of 4096 bytes\n"));
    }
}

}  // namespace
