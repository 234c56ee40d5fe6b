#include "emulator/chip/ucsim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "process/child_process.h"

extern char** environ;

namespace {

// s51 prints the value of this expression alone on a line once everything before it has run.
// ("let" is the short name of "expression": s51 echoes each character sent to it, one write at
// a time.)
constexpr std::string_view kDoneCommand = "let 5183497\n";
constexpr std::string_view kDoneLine = "\n5183497\n";
// What s51 prints when a run has stopped: a breakpoint whose script runs on does not stop it.
// s51 reads its console while it runs, so a command sent behind a run may be taken before the run
// is over.
constexpr std::string_view kStopLine = "\nStop at 0x";
// What the child says on its way out when s51 cannot be run.
constexpr std::string_view kCannotRun = "cannot run s51: ";

// The environment as it is, but for umockdev's: a preload that redirects /dev and /sys would
// follow s51 into files that are not its own.
std::vector<std::string> ChildEnvironment(const std::string& idleWaitLibrary) {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view text(*variable);
        if (!text.starts_with("LD_PRELOAD=") && !text.starts_with("UMOCKDEV_DIR=")) {
            variables.emplace_back(text);
        }
    }
    if (!idleWaitLibrary.empty()) {
        variables.push_back("LD_PRELOAD=" + idleWaitLibrary);
    }
    return variables;
}

// A child that has gone makes this fail with EPIPE; the SIGPIPE that comes with it is held back
// and taken away here, so it never ends the process. (A socket would avoid the signal, but s51
// takes a socket on its input for a telnet client and answers it character by character.)
bool WriteAll(int fd, std::string_view text) {
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &brokenPipe, &before);
    bool written = true;
    while (written && !text.empty()) {
        const ssize_t count = write(fd, text.data(), text.size());
        if (count > 0) {
            text.remove_prefix(static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            written = false;
        }
    }
    if (!written && errno == EPIPE) {
        const timespec now{};
        sigtimedwait(&brokenPipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return written;
}

}  // namespace

UcsimProcess::UcsimProcess(const std::string& idleWaitLibrary) {
    int toChild[2];
    int fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) {
        return;
    }
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return;
    }
    ChildLaunch child;
    child.command = {"s51", "-t", "8052", "-b", "-R", "1"};
    child.systemProgram = true;
    child.environment = ChildEnvironment(idleWaitLibrary);
    child.standardInput = toChild[0];
    child.standardOutput = fromChild[1];
    child.standardError = fromChild[1];
    // A simulator left behind would hold its pipes and the chip's state for nobody.
    child.deathSignal = SIGKILL;
    child.cannotRunPrefix = std::string(kCannotRun);
    pid_ = SpawnChild(child);
    close(toChild[0]);
    close(fromChild[1]);
    input_ = toChild[1];
    output_ = fromChild[0];
    if (pid_ < 0) {
        cannotRun_ = "cannot start s51: " + std::string(strerrordesc_np(errno));
        Stop();
    }
}

UcsimProcess::~UcsimProcess() { Stop(); }

void UcsimProcess::Stop() {
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
    if (output_ >= 0) {
        close(output_);
        output_ = -1;
    }
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
}

std::optional<std::string> UcsimProcess::Run(const std::string& commands,
                                             std::chrono::milliseconds timeout) {
    return SendAndReadUntil(commands + std::string(kDoneCommand), kDoneLine, timeout);
}

std::optional<std::string> UcsimProcess::RunToStop(const std::string& commands,
                                                   std::chrono::milliseconds timeout) {
    return SendAndReadUntil(commands, kStopLine, timeout);
}

std::optional<std::string> UcsimProcess::SendAndReadUntil(const std::string& text,
                                                          std::string_view line,
                                                          std::chrono::milliseconds timeout) {
    if (pid_ <= 0) {
        return std::nullopt;
    }
    if (!WriteAll(input_, text)) {
        // Gone already, maybe before it ran at all: what it said on its way out tells.
        Ended("");
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string output;
    while (output.find(line) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{output_, POLLIN, 0};
        const int polled = left.count() > 0 ? poll(&ready, 1, static_cast<int>(left.count())) : 0;
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        char buffer[4096];
        const ssize_t count = polled > 0 ? read(output_, buffer, sizeof buffer) : -1;
        if (count <= 0) {
            Ended(std::move(output));
            return std::nullopt;
        }
        output.append(buffer, static_cast<std::size_t>(count));
    }
    return output;
}

void UcsimProcess::Ended(std::string output) {
    // A child that ended has closed its end: the rest is there, then end of file. One that hangs
    // is given a moment.
    pollfd ready{output_, POLLIN, 0};
    char buffer[512];
    for (ssize_t count = 1; count > 0 && output.size() < kCannotRun.size() + 256;) {
        count = poll(&ready, 1, 100) > 0 ? read(output_, buffer, sizeof buffer) : 0;
        if (count > 0) {
            output.append(buffer, static_cast<std::size_t>(count));
        }
    }
    if (output.starts_with(kCannotRun)) {
        cannotRun_ = output.substr(0, output.find('\n'));
    }
    Stop();
}

std::string FindUcsimIdleWaitLibrary() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    const auto library =
        (program.parent_path() / FX2_UCSIM_IDLE_WAIT_FROM_PROGRAM).lexically_normal();
    return access(library.c_str(), R_OK) == 0 ? library.string() : std::string();
}
