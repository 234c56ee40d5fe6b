#include "process/child_process.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

void WriteAll(int fd, const char* text, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, text, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text += written;
        size -= static_cast<std::size_t>(written);
    }
}

// From fork to exec: system calls only.
[[noreturn]] void RunChild(const ChildLaunch& launch, pid_t parent, int nullInput, char** argv,
                           char** envp) {
    prctl(PR_SET_PDEATHSIG, launch.deathSignal);
    // The parent may have ended before the death signal was asked for: then it never comes.
    if (getppid() != parent) {
        _exit(127);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // The parent's libraries ignore SIGPIPE, and an ignored signal stays ignored across exec: the
    // child would meet a reader that has gone with a write error instead of ending quietly.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &standard, nullptr);
    if (launch.timerSlackNs != 0) {
        prctl(PR_SET_TIMERSLACK, launch.timerSlackNs, 0UL, 0UL, 0UL);
    }
    if (launch.dropFileAccessOverride) {
        // Dropped from the bounding set, these stay out of the capabilities that exec gives
        // root. An ordinary user never had them, so a failure here changes nothing for one.
        prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE);
        prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH);
    }
    const int input = launch.standardInput >= 0 ? launch.standardInput : nullInput;
    if (input >= 0) {
        dup2(input, STDIN_FILENO);
    }
    if (launch.standardOutput >= 0) {
        dup2(launch.standardOutput, STDOUT_FILENO);
    }
    if (launch.standardError >= 0) {
        dup2(launch.standardError, STDERR_FILENO);
    }
    execvpe(argv[0], argv, envp);
    const char* reason = strerrordesc_np(errno);
    WriteAll(STDERR_FILENO, launch.cannotRunPrefix.data(), launch.cannotRunPrefix.size());
    WriteAll(STDERR_FILENO, reason, std::strlen(reason));
    WriteAll(STDERR_FILENO, "\n", 1);
    _exit(127);
}

}  // namespace

pid_t SpawnChild(const ChildLaunch& launch) {
    if (launch.command.empty()) {
        return -1;
    }
    std::vector<std::string> arguments = launch.command;
    std::vector<char*> argv = Pointers(arguments);
    std::vector<std::string> environment;
    std::vector<char*> envp;
    if (launch.environment) {
        environment = *launch.environment;
        envp = Pointers(environment);
    }
    const int nullInput = launch.standardInput >= 0 ? -1 : open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = getpid();
    // What stdio holds would otherwise be written twice, once by each process.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        RunChild(launch, parent, nullInput, argv.data(),
                 launch.environment ? envp.data() : environ);
    }
    if (nullInput >= 0) {
        close(nullInput);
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
