#include "emulator/usb/preloaded_environment.h"

extern char** environ;

namespace {

// A program built with AddressSanitizer refuses to start when its runtime is not loaded first.
constexpr const char* kAsanLetPreloadGoFirst = "verify_asan_link_order=0";

}  // namespace

std::vector<std::string> EnvironmentWithUmockdevPreload() {
    std::vector<std::string> environment;
    bool asanOptions = false;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        std::string setting(*variable);
        if (setting.starts_with("LD_PRELOAD=")) {
            continue;
        }
        if (setting.starts_with("ASAN_OPTIONS=")) {
            setting += std::string(":") + kAsanLetPreloadGoFirst;
            asanOptions = true;
        }
        environment.push_back(std::move(setting));
    }
    environment.push_back(std::string("LD_PRELOAD=") + kUmockdevPreloadLibrary);
    if (!asanOptions) {
        environment.push_back(std::string("ASAN_OPTIONS=") + kAsanLetPreloadGoFirst);
    }
    return environment;
}
