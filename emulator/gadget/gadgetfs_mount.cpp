#include "emulator/gadget/gadgetfs_mount.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

bool KernelKnows(const std::string& filesystem) {
    std::ifstream list("/proc/filesystems");
    std::string line;
    while (std::getline(list, line)) {
        if (line.substr(line.find('\t') + 1) == filesystem) {
            return true;
        }
    }
    return false;
}

std::string MakeMountsPrivate() {
    if (unshare(CLONE_NEWNS) != 0) {
        return std::string("cannot make a mount namespace of its own: ") + std::strerror(errno);
    }
    // Nothing mounted here may reach the rest of the system.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("cannot make the mounts private: ") + std::strerror(errno);
    }
    return {};
}

bool IsDummyHcdControllerFile(const std::string& path) {
    return std::filesystem::path(path).filename() == "dummy_udc";
}

std::string GadgetfsMount::Mount() {
    if (!KernelKnows("gadgetfs")) {
        return "the kernel has no gadgetfs (its module gadgetfs is not loaded)";
    }
    if (std::string error = MakeMountsPrivate(); !error.empty()) {
        return error;
    }
    char folder[] = "/run/fx2-gadgetfs.XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return std::string("cannot make a folder for gadgetfs under /run: ") + std::strerror(errno);
    }
    folder_ = folder;
    if (mount("gadgetfs", folder, "gadgetfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
        switch (errno) {
            case ENODEV:
                return "no USB device controller is free for gadgetfs (is dummy_hcd loaded, or "
                       "does another gadget use it?)";
            default:
                return std::string("cannot mount gadgetfs: ") + std::strerror(errno);
        }
    }
    mounted_ = true;
    return {};
}

std::string GadgetfsMount::ControllerFile() const {
    // gadgetfs names it after the controller's driver; the endpoints' files, there while a
    // device is set up (by another program, when gadgetfs is in use), start with "ep".
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        if (!entry.path().filename().string().starts_with("ep")) {
            return entry.path().string();
        }
    }
    return {};
}

GadgetfsMount::~GadgetfsMount() {
    if (mounted_) {
        umount2(folder_.c_str(), MNT_DETACH);
    }
    if (!folder_.empty()) {
        rmdir(folder_.c_str());
    }
}
