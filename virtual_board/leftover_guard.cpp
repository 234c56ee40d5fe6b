#include "virtual_board/leftover_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <filesystem>
#include <string_view>

#include "virtual_board/session.h"

namespace {

void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t count = write(fd, text.data(), text.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(count));
    }
}

// In the guard, a process of its own.
class Guard {
public:
    explicit Guard(int input) : input_(input) {}

    [[noreturn]] void Run() {
        std::string pending;
        for (;;) {
            char buffer[512];
            const ssize_t count = read(input_, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                break;  // the launcher is gone
            }
            pending.append(buffer, static_cast<std::size_t>(count));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                if (Take(pending.substr(0, end))) {
                    _exit(0);
                }
                pending.erase(0, end + 1);
            }
        }
        CleanUp();
        _exit(0);
    }

private:
    // True when the launcher said it ended properly.
    bool Take(const std::string& line) {
        if (line == "done") {
            return true;
        }
        if (line.starts_with("folder ")) {
            folder_ = line.substr(7);
        } else if (line.starts_with("program ")) {
            pid_t pid = 0;
            const std::string_view number = std::string_view(line).substr(8);
            if (std::from_chars(number.data(), number.data() + number.size(), pid).ec ==
                std::errc()) {
                // Held from now on, the pid cannot come to name another process.
                program_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
            }
        }
        return false;
    }

    void CleanUp() {
        if (program_ >= 0) {
            pollfd ended{program_, POLLIN, 0};
            if (poll(&ended, 1, static_cast<int>(kProgramGracePeriod.count())) == 0) {
                syscall(SYS_pidfd_send_signal, program_, SIGKILL, nullptr, 0);
            }
        }
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }

    const int input_;
    std::string folder_;
    int program_ = -1;
};

}  // namespace

LeftoverGuard::LeftoverGuard() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // Out of the terminal's process group, so that its Ctrl-C does not end the guard too.
        setsid();
        prctl(PR_SET_NAME, "fx2-vb-guard");
        const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
        for (int fd = 0; fd <= 2; ++fd) {
            dup2(nothing, fd);
        }
        close(ends[1]);
        close_range(3, static_cast<unsigned>(ends[0]) - 1, 0);
        close_range(static_cast<unsigned>(ends[0]) + 1, ~0U, 0);
        Guard(ends[0]).Run();
    }
    close(ends[0]);
    if (pid < 0) {
        close(ends[1]);
        return;
    }
    pipe_ = ends[1];
}

LeftoverGuard::~LeftoverGuard() {
    if (pipe_ >= 0) {
        Tell("done");
        close(pipe_);
    }
}

void LeftoverGuard::RemoveAfterwards(const std::string& folder) { Tell("folder " + folder); }

void LeftoverGuard::EndAfterwards(pid_t program) { Tell("program " + std::to_string(program)); }

void LeftoverGuard::Tell(const std::string& line) {
    if (pipe_ >= 0) {
        WriteAll(pipe_, line + "\n");
    }
}
