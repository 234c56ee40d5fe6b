#include "emulator/usb/preloaded_environment.h"

extern char** environ;

std::vector<std::string> EnvironmentWithUmockdevPreload() {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (!std::string(*variable).starts_with("LD_PRELOAD=")) {
            environment.emplace_back(*variable);
        }
    }
    environment.push_back(std::string("LD_PRELOAD=") + kUmockdevPreloadLibrary);
    return environment;
}
