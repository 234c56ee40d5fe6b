#include "emulator/usb/preloaded_environment.h"

#include <algorithm>

extern char** environ;

namespace {

constexpr std::string_view kPreloadVariable = "LD_PRELOAD=";
constexpr std::string_view kAsanVariable = "ASAN_OPTIONS=";
// A program built with AddressSanitizer refuses to start when its runtime is not loaded first.
constexpr std::string_view kAsanLetPreloadGoFirst = "verify_asan_link_order=0";

// The dynamic loader splits the list at colons and spaces.
bool ListsUmockdevPreload(std::string_view list) {
    while (!list.empty()) {
        const auto end = std::min(list.find_first_of(": "), list.size());
        std::string_view entry = list.substr(0, end);
        if (const auto slash = entry.rfind('/'); slash != std::string_view::npos) {
            entry.remove_prefix(slash + 1);
        }
        if (entry.starts_with("libumockdev-preload.so")) {
            return true;
        }
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return false;
}

// The setting of name in environment, added empty if there is none.
std::string& Setting(std::vector<std::string>& environment, std::string_view name) {
    const auto found = std::find_if(environment.begin(), environment.end(),
                                    [name](const std::string& s) { return s.starts_with(name); });
    return found != environment.end() ? *found : environment.emplace_back(name);
}

}  // namespace

std::vector<std::string> WithUmockdevPreload(std::vector<std::string> environment) {
    std::string& preload = Setting(environment, kPreloadVariable);
    const std::string_view list = std::string_view(preload).substr(kPreloadVariable.size());
    if (list.empty()) {
        preload += kUmockdevPreloadLibrary;
    } else if (!ListsUmockdevPreload(list)) {
        preload.insert(kPreloadVariable.size(), std::string(kUmockdevPreloadLibrary) + ":");
    }
    // After the last use of preload: adding a setting may move the others.
    std::string& asan = Setting(environment, kAsanVariable);
    if (asan.find(kAsanLetPreloadGoFirst) == std::string::npos) {
        asan +=
            (asan.size() > kAsanVariable.size() ? ":" : "") + std::string(kAsanLetPreloadGoFirst);
    }
    return environment;
}

std::vector<std::string> EnvironmentWithUmockdevPreload() {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    return WithUmockdevPreload(std::move(environment));
}
