// The kernel modules a board on the system's own USB stack needs (the dummy controller and
// gadgetfs), loaded when the kernel does not have them yet, and removed again afterwards:
// exactly those this program loaded, dependencies included, the last loaded first.
#pragma once

#include <string>
#include <vector>

class KernelModules {
public:
    KernelModules() = default;
    // Removes what Load loaded.
    ~KernelModules();
    KernelModules(const KernelModules&) = delete;
    KernelModules& operator=(const KernelModules&) = delete;

    // Loads each module the kernel lacks, with modprobe; empty, or why one could not be loaded.
    std::string Load(const std::vector<std::string>& names);

private:
    std::vector<std::string> loaded_;  // in the order they came
};

// The modules the kernel has now, as /proc/modules lists them.
std::vector<std::string> ModulesLoaded();
