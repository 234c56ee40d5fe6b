// Children started from a process with threads: what they get, and that they do not outlive a
// parent that dies.
#include "process/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Starts launch with its standard output in a pipe; returns what it printed and its exit status.
std::pair<std::string, int> RunCapturing(ChildLaunch launch) {
    int ends[2];
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    launch.standardOutput = ends[1];
    const pid_t pid = SpawnChild(launch);
    close(ends[1]);
    std::string output;
    char buffer[256];
    for (ssize_t count; (count = read(ends[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(count));
    }
    close(ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {output, ExitStatusOf(status)};
}

TEST(SpawnChild, GivesTheChildItsArgumentsEnvironmentSlackAndNoBlockedSignal) {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    ChildLaunch launch;
    launch.command = {"sh", "-c",
                      "echo \"$0 $FX2_TEST\"; grep SigBlk /proc/self/status; "
                      "cat /proc/self/timerslack_ns; exit 7",
                      "first argument"};
    launch.environment = std::vector<std::string>{"FX2_TEST=only this", "PATH=/usr/bin:/bin"};
    launch.timerSlackNs = 1;
    const auto [output, status] = RunCapturing(launch);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    EXPECT_EQ(output, "first argument only this\nSigBlk:\t0000000000000000\n1\n");
    EXPECT_EQ(status, 7);
}

// Libraries of the parent's (GLib's, umockdev's) ignore SIGPIPE; a child that inherited that would
// meet a reader that has gone (`fx2ctl watch A | head -1`) with a write error instead of ending
// quietly, as it does outside the launcher.
TEST(SpawnChild, TheChildEndsBySigpipeWhateverTheParentIgnores) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    sigaction(SIGPIPE, &ignore, &before);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    close(ends[0]);  // nobody reads
    ChildLaunch launch;
    launch.command = {"yes"};
    launch.standardOutput = ends[1];
    launch.standardError = ends[1];
    const pid_t pid = SpawnChild(launch);
    close(ends[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    sigaction(SIGPIPE, &before, nullptr);
    EXPECT_EQ(ExitStatusOf(status), 128 + SIGPIPE);
}

TEST(SpawnChild, AProgramThatCannotRunSaysWhyAndExits127) {
    ChildLaunch launch;
    launch.command = {"/nonexistent/program"};
    launch.cannotRunPrefix = "cannot run it: ";
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    launch.standardError = ends[1];
    const auto [output, status] = RunCapturing(launch);
    close(ends[1]);
    char buffer[256] = {};
    EXPECT_GT(read(ends[0], buffer, sizeof buffer - 1), 0);
    close(ends[0]);
    EXPECT_EQ(std::string(buffer), "cannot run it: No such file or directory\n");
    EXPECT_EQ(status, 127);
}

// A helper that runs as root (modprobe, s51) is found in the system's folders, whatever PATH
// root inherited: a program of the same name first on that PATH would run as root.
TEST(SpawnChild, AsRootAHelperIsFoundInTheSystemsFoldersAlone) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root looks for its helpers elsewhere";
    }
    char folder[] = "/tmp/fx2-fake-path.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string fake = std::string(folder) + "/env";
    if (FILE* script = std::fopen(fake.c_str(), "w")) {
        std::fputs("#!/bin/sh\necho fake\n", script);
        std::fclose(script);
    }
    chmod(fake.c_str(), 0755);
    const std::string path = std::getenv("PATH");
    setenv("PATH", (std::string(folder) + ":" + path).c_str(), 1);
    ChildLaunch launch;
    launch.command = {"env"};
    launch.systemProgram = true;
    const auto [helper, helperStatus] = RunCapturing(launch);
    launch.systemProgram = false;
    const auto [other, otherStatus] = RunCapturing(launch);
    setenv("PATH", path.c_str(), 1);
    unlink(fake.c_str());
    rmdir(folder);
    EXPECT_NE(helper.find(std::string("\nPATH=") + kSystemProgramPath + "\n"), std::string::npos)
        << helper;
    EXPECT_EQ(other, "fake\n") << "what the user asked for is found on PATH, as always";
}

TEST(SpawnChild, RunsAsTheUserItIsGiven) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can start a child as another user";
    }
    ChildLaunch launch;
    launch.command = {"sh", "-c", "id -u; id -g; id -G"};
    launch.runAs = ChildLaunch::Identity{65534, 65534, {}};
    const auto [output, status] = RunCapturing(launch);
    EXPECT_EQ(output, "65534\n65534\n65534\n");
    EXPECT_EQ(status, 0);
}

// The parent dies at once after starting the child, mostly before the child has asked for its
// death signal (which then never comes): the child must see that and not go on without it, even
// once it runs as another user (a change of user takes the death signal away).
TEST(SpawnChild, AChildDoesNotOutliveItsParent) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const pid_t parent = fork();
    if (parent == 0) {
        ChildLaunch launch;
        launch.command = {"sleep", "30"};
        if (geteuid() == 0) {
            launch.runAs = ChildLaunch::Identity{65534, 65534, {}};
        }
        const pid_t child = SpawnChild(launch);
        [[maybe_unused]] const auto written = write(ends[1], &child, sizeof child);
        _exit(0);
    }
    close(ends[1]);
    pid_t child = -1;
    ASSERT_EQ(read(ends[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    close(ends[0]);
    waitpid(parent, nullptr, 0);
    const auto gone = [child] {
        char state = 'X';
        const std::string path = "/proc/" + std::to_string(child) + "/stat";
        if (FILE* stat = std::fopen(path.c_str(), "r")) {
            std::fscanf(stat, "%*d (%*[^)]) %c", &state);
            std::fclose(stat);
        }
        return state == 'X' || state == 'Z';
    };
    for (int tries = 0; tries < 200 && !gone(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone());
}

}  // namespace
