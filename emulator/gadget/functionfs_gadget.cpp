#include "emulator/gadget/functionfs_gadget.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "emulator/gadget/functionfs_layout.h"
#include "emulator/gadget/gadgetfs_mount.h"
#include "text/hex_format.h"

namespace {

constexpr const char* kConfigfs = "/sys/kernel/config";
constexpr const char* kControllers = "/sys/class/udc";
constexpr const char* kConfiguration = "/configs/c.1";
constexpr const char* kStrings = "/strings/0x409";

std::string Hex(unsigned value, int digits) {
    return "0x" + FormatHex(value, digits, HexLetters::Lower);
}

unsigned Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes[at] | static_cast<unsigned>(bytes[at + 1]) << 8;
}

std::string Why(const std::string& what) { return what + ": " + std::strerror(errno); }

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
    return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

}  // namespace

std::string DummyHcdController(const std::vector<std::string>& controllers) {
    std::vector<std::string> dummies;
    for (const std::string& name : controllers) {
        const std::string_view number = std::string_view(name).substr(
            std::min<std::size_t>(name.size(), std::string_view("dummy_udc.").size()));
        if (name.starts_with("dummy_udc.") && !number.empty() &&
            number.find_first_not_of("0123456789") == std::string_view::npos) {
            dummies.push_back(name);
        }
    }
    // In the order dummy_hcd numbers them, whatever order the folder lists them in.
    std::sort(dummies.begin(), dummies.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return dummies.empty() ? std::string() : dummies.front();
}

std::string FunctionfsGadget::Create() {
    if (!KernelKnows("configfs")) {
        return "the kernel has no configfs (its module configfs is not loaded)";
    }
    if (std::string error = MakeMountsPrivate(); !error.empty()) {
        return error;
    }
    const std::string gadgets = std::string(kConfigfs) + "/usb_gadget";
    if (!std::filesystem::exists(gadgets)) {
        if (mount("none", kConfigfs, "configfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
            return Why(std::string("cannot mount configfs on ") + kConfigfs);
        }
        configfs_ = kConfigfs;
    }
    if (!std::filesystem::exists(gadgets)) {
        return "configfs has no USB gadgets (is the module libcomposite loaded?)";
    }
    std::error_code ignored;
    std::vector<std::string> controllers;
    for (const auto& entry : std::filesystem::directory_iterator(kControllers, ignored)) {
        controllers.push_back(entry.path().filename().string());
    }
    controller_ = DummyHcdController(controllers);
    if (controller_.empty()) {
        return "the kernel has no dummy_hcd device controller (is dummy_hcd loaded?)";
    }
    char folder[] = "/run/fx2-functionfs.XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return Why("cannot make a folder for FunctionFS under /run");
    }
    folder_ = folder;
    instance_ = "fx2board" + std::to_string(getpid());
    gadget_ = gadgets + "/fx2-virtual-board." + std::to_string(getpid());
    return {};
}

std::string FunctionfsGadget::MakeGadget() {
    if (mkdir(gadget_.c_str(), 0755) != 0) {
        return Why("cannot make the gadget " + gadget_);
    }
    made_ = true;
    const std::string function = gadget_ + "/functions/ffs." + instance_;
    if (mkdir(function.c_str(), 0755) != 0) {
        return Why("cannot make the function " + function);
    }
    const std::string configuration = gadget_ + kConfiguration;
    if (mkdir(configuration.c_str(), 0755) != 0) {
        return Why("cannot make the configuration " + configuration);
    }
    if (symlink(function.c_str(), (configuration + "/ffs." + instance_).c_str()) != 0) {
        return Why("cannot put the function in the configuration");
    }
    // usb_f_fs has its file system only while a function of its exists.
    if (mount(instance_.c_str(), folder_.c_str(), "functionfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
              nullptr) != 0) {
        return Why("cannot mount FunctionFS");
    }
    mounted_ = true;
    return {};
}

void FunctionfsGadget::RemoveGadget() {
    if (!made_) {
        return;
    }
    Write("UDC", "\n");
    // FunctionFS first: the function may go only once its file system has.
    if (mounted_) {
        umount2(folder_.c_str(), 0);
        mounted_ = false;
    }
    const std::string configuration = gadget_ + kConfiguration;
    unlink((configuration + "/ffs." + instance_).c_str());
    rmdir((configuration + kStrings).c_str());
    rmdir(configuration.c_str());
    rmdir((gadget_ + "/functions/ffs." + instance_).c_str());
    rmdir((gadget_ + kStrings).c_str());
    rmdir(gadget_.c_str());
    made_ = false;
}

std::string FunctionfsGadget::Write(const std::string& attribute, const std::string& value) const {
    const std::string path = gadget_ + "/" + attribute;
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return Why("cannot open " + path);
    }
    const bool written =
        write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
    const int error = errno;
    close(fd);
    if (!written) {
        errno = error;
        return Why("cannot write " + value + " to " + path);
    }
    return {};
}

std::string FunctionfsGadget::Plug(const BoardDescriptors& descriptors, int& endpoint0) {
    endpoint0 = -1;
    const auto& device = descriptors.device;
    const auto& configuration = descriptors.configuration;
    if (device.size() < 18 || configuration.size() < 9) {
        return "the board's descriptors are too short";
    }
    // Made anew at each plug: the composite layer keeps the strings' indexes of a gadget once
    // bound, and a board that comes back blank must show none.
    RemoveGadget();
    if (std::string error = MakeGadget(); !error.empty()) {
        RemoveGadget();
        return error;
    }
    std::string error = Show(descriptors);
    const std::string file = folder_ + "/ep0";
    const int fd = error.empty() ? open(file.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC) : -1;
    if (error.empty() && fd < 0) {
        error = Why("cannot open " + file);
    }
    if (error.empty() &&
        (!WriteAll(fd, FunctionfsDescriptors(descriptors)) || !WriteAll(fd, FunctionfsStrings()))) {
        error = Why("FunctionFS did not take the board's descriptors");
    }
    if (error.empty()) {
        error = Write("UDC", controller_);
        if (!error.empty() && errno == EBUSY) {
            error = "the USB device controller " + controller_ + " is in use by another gadget";
        }
    }
    if (!error.empty()) {
        if (fd >= 0) {
            close(fd);
        }
        RemoveGadget();
        return error;
    }
    endpoint0 = fd;
    return {};
}

std::string FunctionfsGadget::Show(const BoardDescriptors& descriptors) const {
    const auto& device = descriptors.device;
    const auto& configuration = descriptors.configuration;
    // bcdUSB and bMaxPacketSize0 the composite layer takes from the controller; both are the
    // same for the board (USB 2.0, 64 bytes).
    const std::pair<std::string, std::string> attributes[] = {
        {"bcdUSB", Hex(Word(device, 2), 4)},
        {"bDeviceClass", Hex(device[4], 2)},
        {"bDeviceSubClass", Hex(device[5], 2)},
        {"bDeviceProtocol", Hex(device[6], 2)},
        {"bMaxPacketSize0", std::to_string(device[7])},
        {"idVendor", Hex(Word(device, 8), 4)},
        {"idProduct", Hex(Word(device, 10), 4)},
        {"bcdDevice", Hex(Word(device, 12), 4)},
        {std::string(kConfiguration + 1) + "/bmAttributes", Hex(configuration[7], 2)},
        {std::string(kConfiguration + 1) + "/MaxPower", std::to_string(configuration[8] * 2)},
    };
    for (const auto& [attribute, value] : attributes) {
        if (std::string error = Write(attribute, value); !error.empty()) {
            return error;
        }
    }
    // Without the strings' folder the device descriptor names no strings, as a blank chip's.
    const std::pair<const char*, const std::string*> texts[] = {
        {"manufacturer", &descriptors.manufacturer},
        {"product", &descriptors.product},
        {"serialnumber", &descriptors.serialNumber},
    };
    bool named = false;
    for (const auto& [name, text] : texts) {
        if (text->empty()) {
            continue;
        }
        const std::string strings = gadget_ + kStrings;
        if (!named && mkdir(strings.c_str(), 0755) != 0) {
            return Why("cannot make " + strings);
        }
        named = true;
        if (std::string error = Write(std::string(kStrings + 1) + "/" + name, *text);
            !error.empty()) {
            return error;
        }
    }
    // The configuration's own string (iConfiguration): a settings block's name.
    if (!descriptors.configurationString.empty()) {
        const std::string strings = gadget_ + kConfiguration + kStrings;
        if (mkdir(strings.c_str(), 0755) != 0) {
            return Why("cannot make " + strings);
        }
        if (std::string error = Write(std::string(kConfiguration + 1) + kStrings + "/configuration",
                                      descriptors.configurationString);
            !error.empty()) {
            return error;
        }
    }
    return {};
}

void FunctionfsGadget::Unplug(int& endpoint0) {
    Write("UDC", "\n");
    if (endpoint0 >= 0) {
        close(endpoint0);
        endpoint0 = -1;
    }
    RemoveGadget();
}

FunctionfsGadget::~FunctionfsGadget() {
    RemoveGadget();
    if (!folder_.empty()) {
        rmdir(folder_.c_str());
    }
    if (!configfs_.empty()) {
        umount2(configfs_.c_str(), 0);
    }
}
