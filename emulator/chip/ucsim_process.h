// ucsim's 8051 simulator (s51) as a long-lived child, driven through its command console: one
// batch of commands in, what it prints back out. The child never gets umockdev's preload, so its
// own file accesses stay its own; it gets the idle-wait library instead, which makes a batch
// cost the simulation's time rather than the console's 100 ms poll.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

class UcsimProcess {
public:
    // Starts s51 without a program: images come through its console ("download"), so that no
    // path ever reaches its command line. idleWaitLibrary may be empty (s51 then answers each
    // batch up to 100 ms late). If s51 cannot be started, every Run returns nothing.
    explicit UcsimProcess(const std::string& idleWaitLibrary);
    ~UcsimProcess();
    UcsimProcess(const UcsimProcess&) = delete;
    UcsimProcess& operator=(const UcsimProcess&) = delete;

    // Why s51 could not be run at all ("cannot run s51: No such file or directory"); empty if
    // it ran, or has not been found missing yet (a Run tells).
    const std::string& CannotRun() const { return cannotRun_; }

    // How long a batch of a request's size may take before s51 counts as hung.
    static constexpr std::chrono::milliseconds kRequestBound = std::chrono::seconds(5);

    // Runs the commands (one a line, each ending in a newline) and returns everything s51 printed
    // meanwhile; nothing if s51 has gone or did not finish them within the timeout, in which
    // case it is ended and every later call returns nothing too.
    std::optional<std::string> Run(const std::string& commands,
                                   std::chrono::milliseconds timeout = kRequestBound);

    // Runs commands that end in a run of the CPU and returns what s51 printed up to the line that
    // says the run has stopped; the rest of that report comes with the next call.
    std::optional<std::string> RunToStop(const std::string& commands,
                                         std::chrono::milliseconds timeout = kRequestBound);

private:
    // Writes text to s51 and returns what it printed until it had printed line (nothing, and s51
    // ended, if it has gone or did not print it within the timeout).
    std::optional<std::string> SendAndReadUntil(const std::string& text, std::string_view line,
                                                std::chrono::milliseconds timeout);
    // The simulator has gone or hung: notes why if it could not be run (its output up to now,
    // and whatever it left), and stops it.
    void Ended(std::string output);
    void Stop();

    pid_t pid_ = -1;
    std::string cannotRun_;
    int input_ = -1;   // s51's console input
    int output_ = -1;  // s51's standard output and error
};

// The idle-wait library that belongs to this program: found by its path from the program's own
// folder (lib/fx2-control/ beside bin/, in the build tree as once installed); empty if it is not
// there.
std::string FindUcsimIdleWaitLibrary();
