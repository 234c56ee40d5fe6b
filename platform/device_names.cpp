#include "platform/device_names.h"

#include <charconv>
#include <map>

#include "driver/ezusb_driver.h"

namespace {

constexpr std::string_view kUsbBoardPrefix = "Ezusb-";

std::map<std::string, DeviceOpener, std::less<>>& ServedNames() {
    static std::map<std::string, DeviceOpener, std::less<>> names;
    return names;
}

// "Ezusb-N" with N a plain decimal index: digits only, no sign, no leading zero.
bool ParseBoardIndex(std::string_view name, unsigned& index) {
    if (!name.starts_with(kUsbBoardPrefix)) {
        return false;
    }
    const std::string_view digits = name.substr(kUsbBoardPrefix.size());
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0') ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    return error == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

void ServeDeviceName(const std::string& name, DeviceOpener opener) {
    if (opener) {
        ServedNames()[name] = std::move(opener);
    } else {
        ServedNames().erase(name);
    }
}

std::unique_ptr<Device> OpenDeviceByName(std::string_view name) {
    const auto& served = ServedNames();
    if (auto found = served.find(name); found != served.end()) {
        return found->second(name);
    }
    unsigned index = 0;
    if (ParseBoardIndex(name, index)) {
        return OpenEzusbDevice(index);
    }
    return nullptr;
}
