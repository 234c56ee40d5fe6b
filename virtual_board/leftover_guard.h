// A small process that outlives a launcher killed outright (SIGKILL, or an abort): once the
// launcher is gone without saying it ended properly, the guard gives the program the same grace
// period as a SIGTERM would, kills it if it is still there, and removes the testbed's folder.
// A launcher that ends properly tells the guard so, and the guard leaves everything alone.
#pragma once

#include <sys/types.h>

#include <string>

class LeftoverGuard {
public:
    // Forks the guard: call it before any thread starts. Without a guard (fork failed) every
    // call below does nothing.
    LeftoverGuard();
    // Says the launcher ended properly.
    ~LeftoverGuard();
    LeftoverGuard(const LeftoverGuard&) = delete;
    LeftoverGuard& operator=(const LeftoverGuard&) = delete;

    void RemoveAfterwards(const std::string& folder);
    void EndAfterwards(pid_t program);

private:
    void Tell(const std::string& line);

    int pipe_ = -1;  // the launcher's end; the guard sees it close when the launcher ends
};
