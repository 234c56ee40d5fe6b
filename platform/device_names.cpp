#include "platform/device_names.h"

#include <charconv>
#include <map>
#include <mutex>

namespace {

struct ServedNames {
    std::mutex mutex;
    std::map<std::string, DeviceOpener, std::less<>> exact;
    std::map<std::string, NumberedDeviceOpener, std::less<>> numbered;
};

ServedNames& Served() {
    static ServedNames served;
    return served;
}

// prefix + N with N a plain decimal index: digits only, no sign, no leading zero.
bool ParseIndexAfter(std::string_view prefix, std::string_view name, unsigned& index) {
    if (!name.starts_with(prefix)) {
        return false;
    }
    const std::string_view digits = name.substr(prefix.size());
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0') ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    return error == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

void ServeDeviceName(const std::string& name, DeviceOpener opener) {
    ServedNames& served = Served();
    const std::lock_guard lock(served.mutex);
    if (opener) {
        served.exact[name] = std::move(opener);
    } else {
        served.exact.erase(name);
    }
}

void ServeNumberedDeviceNames(const std::string& prefix, NumberedDeviceOpener opener) {
    ServedNames& served = Served();
    const std::lock_guard lock(served.mutex);
    if (opener) {
        served.numbered[prefix] = std::move(opener);
    } else {
        served.numbered.erase(prefix);
    }
}

std::unique_ptr<Device> OpenDeviceByName(std::string_view name) {
    // The opener runs outside the lock: opening a board takes milliseconds, and other threads
    // open theirs meanwhile.
    DeviceOpener exact;
    NumberedDeviceOpener numbered;
    unsigned index = 0;
    {
        ServedNames& served = Served();
        const std::lock_guard lock(served.mutex);
        if (auto found = served.exact.find(name); found != served.exact.end()) {
            exact = found->second;
        } else {
            for (const auto& [prefix, opener] : served.numbered) {
                if (ParseIndexAfter(prefix, name, index)) {
                    numbered = opener;
                    break;
                }
            }
        }
    }
    if (exact) {
        return exact(name);
    }
    if (numbered) {
        return numbered(index);
    }
    return nullptr;
}
