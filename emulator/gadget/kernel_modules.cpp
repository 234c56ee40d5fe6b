#include "emulator/gadget/kernel_modules.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "process/child_process.h"

namespace {

bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// modprobe's own words on standard error, without the final newline.
std::string RunModprobe(const std::string& name, int& status) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        status = -1;
        return std::strerror(errno);
    }
    ChildLaunch launch;
    launch.command = {"modprobe", name};
    launch.systemProgram = true;
    launch.standardOutput = pipeEnds[1];
    launch.standardError = pipeEnds[1];
    launch.cannotRunPrefix = "cannot run modprobe";
    const pid_t child = SpawnChild(launch);
    close(pipeEnds[1]);
    std::string said;
    char buffer[512];
    ssize_t got = 0;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        said.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int waitStatus = 0;
    status = child < 0 || waitpid(child, &waitStatus, 0) < 0 ? -1 : ExitStatusOf(waitStatus);
    while (!said.empty() && said.back() == '\n') {
        said.pop_back();
    }
    return said;
}

}  // namespace

std::vector<std::string> ModulesLoaded() {
    std::vector<std::string> names;
    std::ifstream list("/proc/modules");
    std::string line;
    while (std::getline(list, line)) {
        names.push_back(line.substr(0, line.find(' ')));
    }
    return names;
}

std::string KernelModules::Load(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        // Built in, or loaded already: /sys/module knows it either way.
        if (std::filesystem::exists("/sys/module/" + name)) {
            continue;
        }
        const std::vector<std::string> before = ModulesLoaded();
        int status = 0;
        const std::string said = RunModprobe(name, status);
        // /proc/modules lists the latest first; loaded_ keeps the order they came in.
        const std::vector<std::string> now = ModulesLoaded();
        for (auto module = now.rbegin(); module != now.rend(); ++module) {
            if (!Has(before, *module) && !Has(loaded_, *module)) {
                loaded_.push_back(*module);
            }
        }
        if (status != 0) {
            return "cannot load the kernel module " + name +
                   (said.empty() ? std::string(" (modprobe failed)") : ": " + said);
        }
    }
    return {};
}

KernelModules::~KernelModules() {
    for (auto name = loaded_.rbegin(); name != loaded_.rend(); ++name) {
        // As rmmod does; a module still in use stays (O_NONBLOCK: never wait for its users).
        syscall(SYS_delete_module, name->c_str(), O_NONBLOCK);
    }
}
