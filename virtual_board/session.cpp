#include "virtual_board/session.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "emulator/usb/emulated_board.h"
#include "process/child_process.h"
#include "virtual_board/terminal_commands.h"

namespace {

sigset_t SessionSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaddset(&signals, signal);
    }
    return signals;
}

void Say(const char* text) { std::fprintf(stderr, "fx2-virtual-board: %s\n", text); }

void Execute(const TerminalCommand& command, const std::string& line, EmulatedBoard* board) {
    using Kind = TerminalCommand::Kind;
    if (command.kind == Kind::kNothing) {
        return;
    }
    if (command.kind == Kind::kHelp || command.kind == Kind::kUnknown) {
        if (command.kind == Kind::kUnknown) {
            std::fprintf(stderr, "fx2-virtual-board: not understood: %s\n", line.c_str());
        }
        std::fputs(kTerminalCommandHelp, stderr);
        return;
    }
    if (board == nullptr) {
        Say("no board is attached (--no-board)");
        return;
    }
    // The board reports each change as an event, so the log shows it without a word here.
    switch (command.kind) {
        case Kind::kSetPortA:
            board->SetPortAPins(command.portA);
            break;
        case Kind::kUnplug:
            if (board->Plugged()) {
                board->Unplug();
            } else {
                Say("the board is unplugged already");
            }
            break;
        case Kind::kPlug:
            if (board->Plugged()) {
                Say("the board is plugged in already");
            } else {
                board->Replug();
            }
            break;
        default:
            break;
    }
}

// Reads what the terminal has, runs each complete line; false once the terminal has closed.
bool ReadTerminal(std::string& pending, EmulatedBoard* board) {
    char buffer[256];
    const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) {
        return count < 0 && errno == EINTR;
    }
    pending.append(buffer, static_cast<std::size_t>(count));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        Execute(ParseTerminalCommand(line), line, board);
    }
    return true;
}

}  // namespace

void BlockSessionSignals() {
    const sigset_t signals = SessionSignals();
    sigprocmask(SIG_BLOCK, &signals, nullptr);
}

int RunSession(pid_t child, EmulatedBoard* board) {
    const sigset_t signals = SessionSignals();
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    const int childFd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    pollfd waits[] = {{childFd, POLLIN, 0}, {signalFd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    std::string pending;
    int waitStatus = 0;
    // A failed pidfd_open (a kernel before 5.3) leaves waitpid below to block: signals are then
    // forwarded no longer, but the exit status still comes back.
    while (childFd >= 0) {
        if (poll(waits, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (waits[0].revents != 0) {
            break;
        }
        if (waits[1].revents != 0) {
            signalfd_siginfo info{};
            if (read(signalFd, &info, sizeof info) == sizeof info) {
                kill(child, static_cast<int>(info.ssi_signo));
            }
        }
        if (waits[2].revents != 0 && !ReadTerminal(pending, board)) {
            waits[2].fd = -1;  // the terminal closed: go on without it
        }
    }
    while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    if (childFd >= 0) {
        close(childFd);
    }
    if (signalFd >= 0) {
        close(signalFd);
    }
    return ExitStatusOf(waitStatus);
}
