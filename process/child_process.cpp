#include "process/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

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

void SayCannotRun(const ChildLaunch& launch, const char* reason) {
    WriteAll(STDERR_FILENO, launch.cannotRunPrefix.data(), launch.cannotRunPrefix.size());
    WriteAll(STDERR_FILENO, reason, std::strlen(reason));
    WriteAll(STDERR_FILENO, "\n", 1);
}

// The first of kSystemProgramPath's folders that holds the program; else a path in the first,
// which fails to run as a program that is missing does.
std::string InSystemFolders(const std::string& program) {
    const std::string_view folders = kSystemProgramPath;
    std::string missing;
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate =
            std::string(folders.substr(start, end - start)) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (missing.empty()) {
            missing = candidate;
        }
        start = end + 1;
    }
    return missing;
}

// The environment with PATH set to path.
std::vector<std::string> WithPath(std::vector<std::string> environment, const std::string& path) {
    std::erase_if(environment,
                  [](const std::string& variable) { return variable.starts_with("PATH="); });
    environment.push_back("PATH=" + path);
    return environment;
}

std::vector<std::string> Inherited() {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    return environment;
}

// The death signal goes with a change of credentials, and a parent may end before it is asked
// for (then it never comes): asked for again once the child is who it will be.
bool AskForDeathSignal(const ChildLaunch& launch, pid_t parent) {
    prctl(PR_SET_PDEATHSIG, launch.deathSignal);
    return getppid() == parent;
}

// From fork to exec: system calls only.
[[noreturn]] void RunChild(const ChildLaunch& launch, pid_t parent, int nullInput, char** argv,
                           char** envp) {
    if (!AskForDeathSignal(launch, parent)) {
        _exit(127);
    }
    if (launch.runAs) {
        const ChildLaunch::Identity& user = *launch.runAs;
        if (setgroups(user.groups.size(), user.groups.data()) != 0 || setgid(user.gid) != 0 ||
            setuid(user.uid) != 0) {
            SayCannotRun(launch, strerrordesc_np(errno));
            _exit(127);
        }
        if (!AskForDeathSignal(launch, parent)) {
            _exit(127);
        }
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
    SayCannotRun(launch, strerrordesc_np(errno));
    _exit(127);
}

}  // namespace

pid_t SpawnChild(const ChildLaunch& launch) {
    if (launch.command.empty()) {
        return -1;
    }
    std::vector<std::string> arguments = launch.command;
    std::optional<std::vector<std::string>> environment = launch.environment;
    if (launch.systemProgram && geteuid() == 0) {
        if (arguments.front().find('/') == std::string::npos) {
            arguments.front() = InSystemFolders(arguments.front());
        }
        environment = WithPath(environment ? *environment : Inherited(), kSystemProgramPath);
    }
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp;
    if (environment) {
        envp = Pointers(*environment);
    }
    const int nullInput = launch.standardInput >= 0 ? -1 : open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = getpid();
    // What stdio holds would otherwise be written twice, once by each process.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        RunChild(launch, parent, nullInput, argv.data(), environment ? envp.data() : environ);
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
