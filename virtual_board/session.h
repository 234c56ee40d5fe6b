// The launcher while its program runs: forwards signals (and ends a program that ignores them),
// takes commands from the terminal, writes the request log out, and waits for the program to
// end, sleeping in between.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <vector>

class PluggableBoard;
class PowerCycles;
class RequestLog;

// How long a program has to end after a signal that should end it, before SIGKILL.
inline constexpr std::chrono::milliseconds kProgramGracePeriod{3000};

// Blocks the signals the session waits for, and SIGPIPE (a log reader that has gone is an
// error to handle, not the launcher's end), in this thread and every thread started after it:
// call it first.
void BlockSessionSignals();
// A descriptor that reads the session's signals, or -1 (errno says why).
int OpenSessionSignals();

struct SessionParts {
    // From any board type's list, such as the testbed's EmulatedBoard.
    template <typename Board>
    SessionParts(pid_t programPid, int signals, const std::vector<Board*>& numbered,
                 RequestLog* requestLog, PowerCycles* cycles = nullptr)
        : program(programPid),
          signalFd(signals),
          boards(numbered.begin(), numbered.end()),
          log(requestLog),
          powerCycles(cycles) {}

    pid_t program = -1;                   // -1: none; the session then runs until a signal
    int signalFd = -1;                    // from OpenSessionSignals
    std::vector<PluggableBoard*> boards;  // board N at index N - 1; none with --no-board
    RequestLog* log = nullptr;
    PowerCycles* powerCycles = nullptr;  // boards to power up again once their power went
};

// Returns the program's exit status as ExitStatusOf gives it; without a program, 0 once a
// signal has ended the session.
int RunSession(const SessionParts& parts);
