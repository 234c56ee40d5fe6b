// Starting another program from a process that may have threads of its own (umockdev's, Qt's):
// everything the child needs is prepared before fork, so that between fork and exec the child
// only makes system calls: no allocation, no locks, no stdio.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

// Where a helper of the program's own is looked for when it runs as root, and the PATH it gets:
// the system's own folders, which only root can write to.
inline constexpr const char* kSystemProgramPath = "/usr/sbin:/usr/bin:/sbin:/bin";

struct ChildLaunch {
    // The user a child runs as instead of the parent's: only a parent that is root can.
    struct Identity {
        uid_t uid = 0;
        gid_t gid = 0;
        std::vector<gid_t> groups;  // supplementary
    };

    // The program and its arguments; the program is searched on PATH when it has no slash.
    std::vector<std::string> command;
    // A helper of the program's own (modprobe, s51) rather than what its user asked to run: in a
    // parent that is root it is looked for in kSystemProgramPath alone, and gets that as its
    // PATH, so that no PATH root inherited decides what runs as root.
    bool systemProgram = false;
    // Nothing: the parent's.
    std::optional<Identity> runAs;
    // The child's whole environment; nothing: the parent's as it is at the call.
    std::optional<std::vector<std::string>> environment;
    // Descriptors the child gets as its standard input, output and error; -1 for input means
    // /dev/null, -1 for output and error the parent's own.
    int standardInput = -1;
    int standardOutput = -1;
    int standardError = -1;
    // Sent to the child when the parent ends, since the child is of no use without it.
    int deathSignal = SIGTERM;
    // The child's timer slack in nanoseconds (inherited by what it starts); 0: the parent's.
    unsigned long timerSlackNs = 0;
    // Takes away root's power to open files regardless of their mode, so that a device node the
    // child may not open fails as it would for an ordinary user.
    bool dropFileAccessOverride = false;
    // Written to standard error, followed by the reason, when the program cannot be run; the
    // child then exits with 127.
    std::string cannotRunPrefix;
};

// Returns the child's pid, or -1 if it could not fork. The child starts with no signal blocked
// and SIGPIPE at its default (ending the program), whatever the parent does with them.
pid_t SpawnChild(const ChildLaunch& launch);

// A wait status as shells report it: the exit code, or 128 + the signal that ended the child.
int ExitStatusOf(int waitStatus);
