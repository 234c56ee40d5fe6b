// What this process holds right now, read from /proc/self: for tests that repeat an operation
// many times and expect the process to hold no more afterwards than before.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

struct ProcessResources {
    std::size_t descriptors = 0;  // open file descriptors
    std::size_t threads = 0;

    friend bool operator==(const ProcessResources&, const ProcessResources&) = default;
    bool Within(const ProcessResources& most) const {
        return descriptors <= most.descriptors && threads <= most.threads;
    }
};

inline void PrintTo(const ProcessResources& held, std::ostream* out) {
    *out << held.descriptors << " descriptors, " << held.threads << " threads";
}

inline std::size_t CountDirectoryEntries(const char* path) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path)) {
        ++count;
    }
    return count;
}

// The directory being read holds a descriptor of its own while it is counted; it is left out.
inline ProcessResources HeldByThisProcess() {
    return {CountDirectoryEntries("/proc/self/fd") - 1, CountDirectoryEntries("/proc/self/task")};
}

// What work just finished held can outlive it briefly (umockdev closes its end of a connection on
// a thread of its own): these wait, at most a second, for the count to settle.
inline ProcessResources HeldOnceSteady() {
    ProcessResources last = HeldByThisProcess();
    for (int tries = 0; tries < 50; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const ProcessResources now = HeldByThisProcess();
        if (now == last) {
            break;
        }
        last = now;
    }
    return last;
}

inline ProcessResources HeldOnceWithin(const ProcessResources& most) {
    ProcessResources now = HeldByThisProcess();
    for (int tries = 0; tries < 100 && !now.Within(most); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        now = HeldByThisProcess();
    }
    return now;
}

// "3 -> /dev/null" and so on, one line per descriptor: says in a failure what was left open.
inline std::string ListOpenDescriptors() {
    std::string lines;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        lines += entry.path().filename().string() + " -> " + target.string() + "\n";
    }
    return lines;
}

// Resident set size in bytes.
inline std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t totalPages = 0;
    std::size_t residentPages = 0;
    statm >> totalPages >> residentPages;
    return residentPages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}
