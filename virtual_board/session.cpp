#include "virtual_board/session.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "emulator/model/pluggable_board.h"
#include "process/child_process.h"
#include "virtual_board/power_cycles.h"
#include "virtual_board/request_log.h"
#include "virtual_board/terminal_commands.h"
#include "virtual_board/terminal_lines.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long the log may take to get out once the program has ended.
constexpr std::chrono::milliseconds kLogPatience{2000};
// How often to look for the program's end where the kernel gives no pidfd.
constexpr int kExitPollMs = 100;
// How often to look whether a board whose power went has left the bus, to power it up again.
constexpr int kPowerCyclePollMs = 5;

sigset_t SessionSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaddset(&signals, signal);
    }
    return signals;
}

void Say(const std::string& text) { std::fprintf(stderr, "fx2-virtual-board: %s\n", text.c_str()); }

// The board a command names, or null after saying why there is none.
PluggableBoard* ChosenBoard(const TerminalCommand& command,
                            const std::vector<PluggableBoard*>& boards) {
    if (boards.empty()) {
        Say("no board is attached (--no-board)");
        return nullptr;
    }
    const unsigned number = command.board == 0 ? 1 : command.board;
    if (number > boards.size()) {
        Say("there is no board " + std::to_string(number) + " (boards 1 to " +
            std::to_string(boards.size()) + ")");
        return nullptr;
    }
    return boards[number - 1];
}

void Execute(const TerminalCommand& command, const std::string& line,
             const std::vector<PluggableBoard*>& boards) {
    using Kind = TerminalCommand::Kind;
    if (command.kind == Kind::kNothing) {
        return;
    }
    if (command.kind == Kind::kHelp || command.kind == Kind::kUnknown) {
        if (command.kind == Kind::kUnknown) {
            Say("not understood: " + line);
        }
        std::fputs(kTerminalCommandHelp, stderr);
        return;
    }
    PluggableBoard* board = ChosenBoard(command, boards);
    if (board == nullptr) {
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

// Reads what the terminal has and runs each complete line; false once the terminal has closed.
bool ReadTerminal(TerminalLines& lines, const std::vector<PluggableBoard*>& boards) {
    char buffer[4096];
    const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) {
        return count < 0 && errno == EINTR;
    }
    lines.Feed({buffer, static_cast<std::size_t>(count)},
               [&](const std::string& line, bool tooLong) {
                   if (tooLong) {
                       Say("a line of over " + std::to_string(TerminalLines::kMaxLength) +
                           " characters was ignored");
                   } else {
                       Execute(ParseTerminalCommand(line), line, boards);
                   }
               });
    return true;
}

// Each board whose power went comes back once it has left the bus; the rest wait.
void PowerUpAgain(std::set<unsigned>& waiting, const std::vector<PluggableBoard*>& boards) {
    for (auto each = waiting.begin(); each != waiting.end();) {
        PluggableBoard* board = *each >= 1 && *each <= boards.size() ? boards[*each - 1] : nullptr;
        if (board != nullptr && board->Plugged()) {
            ++each;
            continue;
        }
        if (board != nullptr) {
            board->Replug();
        }
        each = waiting.erase(each);
    }
}

// A deadline as a plain time point, the latest there is for none: GCC 12 takes an optional one
// for uninitialised in an optimised build.
constexpr Clock::time_point kNoDeadline = Clock::time_point::max();

int PollTimeout(bool watchingExit, Clock::time_point killAt, bool powerCycling) {
    int timeout = watchingExit ? -1 : kExitPollMs;
    if (powerCycling) {
        timeout = timeout < 0 ? kPowerCyclePollMs : std::min(timeout, kPowerCyclePollMs);
    }
    if (killAt != kNoDeadline) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(killAt - Clock::now()).count();
        const int leftMs = static_cast<int>(std::max<long long>(left, 0));
        timeout = timeout < 0 ? leftMs : std::min(timeout, leftMs);
    }
    return timeout;
}

}  // namespace

void BlockSessionSignals() {
    sigset_t signals = SessionSignals();
    sigaddset(&signals, SIGPIPE);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
}

int OpenSessionSignals() {
    const sigset_t signals = SessionSignals();
    return signalfd(-1, &signals, SFD_CLOEXEC);
}

int RunSession(const SessionParts& parts) {
    const pid_t program = parts.program;
    const bool hasProgram = program > 0;
    // Without a pidfd (a kernel before 5.3) the program's end is looked for every 100 ms.
    const int programFd = hasProgram ? static_cast<int>(syscall(SYS_pidfd_open, program, 0)) : -1;
    RequestLog& log = *parts.log;
    TerminalLines terminal;
    bool terminalOpen = true;
    Clock::time_point killAt = kNoDeadline;
    bool killed = false;
    int waitStatus = 0;
    std::set<unsigned> powerCycling;
    for (;;) {
        pollfd waits[] = {{programFd, POLLIN, 0},
                          {parts.signalFd, POLLIN, 0},
                          {terminalOpen ? STDIN_FILENO : -1, POLLIN, 0},
                          log.Wait(),
                          {parts.powerCycles != nullptr ? parts.powerCycles->Fd() : -1, POLLIN, 0}};
        if (poll(waits, 5,
                 PollTimeout(programFd >= 0 || !hasProgram, killAt, !powerCycling.empty())) < 0 &&
            errno != EINTR) {
            Say(std::string("poll failed: ") + strerrordesc_np(errno));
            break;
        }
        if (hasProgram && (programFd < 0 || waits[0].revents != 0)) {
            const pid_t ended = waitpid(program, &waitStatus, programFd < 0 ? WNOHANG : 0);
            if (ended == program || (ended < 0 && errno != EINTR)) {
                break;
            }
        }
        if (waits[1].revents != 0) {
            signalfd_siginfo info{};
            if (read(parts.signalFd, &info, sizeof info) == sizeof info) {
                if (!hasProgram) {
                    break;  // the boards served until now; the signal ends it
                }
                kill(program, static_cast<int>(info.ssi_signo));
                if (killAt == kNoDeadline && !killed) {
                    killAt = Clock::now() + kProgramGracePeriod;
                }
            }
        }
        if (killAt != kNoDeadline && Clock::now() >= killAt) {
            Say("the program did not end within " +
                std::to_string(kProgramGracePeriod.count() / 1000) +
                " s of the signal: killing it");
            kill(program, SIGKILL);
            killAt = kNoDeadline;
            killed = true;
        }
        if (waits[2].revents != 0 && !ReadTerminal(terminal, parts.boards)) {
            terminalOpen = false;  // the terminal closed: go on without it
        }
        if (waits[3].revents != 0) {
            log.OnReady();
        }
        if (waits[4].revents != 0) {
            powerCycling.merge(parts.powerCycles->Take());
        }
        PowerUpAgain(powerCycling, parts.boards);
    }
    if (programFd >= 0) {
        close(programFd);
    }
    if (const auto lost = log.Finish(kLogPatience); lost > 0) {
        Say(std::to_string(lost) +
            " lines of the request log were dropped: standard output was not read in time");
    }
    return ExitStatusOf(waitStatus);
}
