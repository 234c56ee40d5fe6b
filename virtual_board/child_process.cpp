#include "virtual_board/child_process.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

[[noreturn]] void RunChild(const std::vector<std::string>& command, bool denyFileAccessOverride) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The launcher blocks the signals it waits for; the program must get them as usual.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (denyFileAccessOverride) {
        // Dropped from the bounding set, these stay out of the capabilities that exec gives
        // root. An ordinary user never had them, so a failure here changes nothing for one.
        prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE);
        prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH);
    }
    // Lines typed into the terminal are commands for the board, not input for the program.
    if (const int nothing = open("/dev/null", O_RDONLY); nothing >= 0) {
        dup2(nothing, STDIN_FILENO);
        close(nothing);
    }
    std::vector<char*> argv;
    for (const std::string& argument : command) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::fprintf(stderr, "fx2-virtual-board: cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
}

}  // namespace

pid_t StartChild(const std::vector<std::string>& command, bool denyFileAccessOverride) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        RunChild(command, denyFileAccessOverride);
    }
    return pid;
}

int ExitStatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) {
        return WEXITSTATUS(waitStatus);
    }
    if (WIFSIGNALED(waitStatus)) {
        return 128 + WTERMSIG(waitStatus);
    }
    return 1;
}
