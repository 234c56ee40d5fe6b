// The environment that carries umockdev's preload library to a child program.
#include "emulator/usb/preloaded_environment.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Environment = std::vector<std::string>;

std::string Value(const Environment& environment, const std::string& name) {
    const auto found =
        std::find_if(environment.begin(), environment.end(),
                     [&](const std::string& s) { return s.starts_with(name + "="); });
    return found == environment.end() ? "(unset)" : found->substr(name.size() + 1);
}

TEST(PreloadedEnvironment, UmockdevsLibraryComesFirstOnceAndTheUsersLibrariesStay) {
    struct Case {
        const char* preload;  // nullptr: unset
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "libumockdev-preload.so.0"},
        {"", "libumockdev-preload.so.0"},
        {"libtrace.so", "libumockdev-preload.so.0:libtrace.so"},
        {"/opt/a.so b.so", "libumockdev-preload.so.0:/opt/a.so b.so"},
        // Listed already, by any path: not twice, and whatever was put in front of it (a library
        // that watches the device calls) stays in front.
        {"libumockdev-preload.so.0", "libumockdev-preload.so.0"},
        {"libcalls.so:libumockdev-preload.so.0", "libcalls.so:libumockdev-preload.so.0"},
        {"libcalls.so /usr/lib/x86_64-linux-gnu/libumockdev-preload.so.0.3.0",
         "libcalls.so /usr/lib/x86_64-linux-gnu/libumockdev-preload.so.0.3.0"},
    };
    for (const Case& c : cases) {
        Environment environment{"HOME=/root", "UMOCKDEV_DIR=/tmp/umockdev.1"};
        if (c.preload != nullptr) {
            environment.push_back(std::string("LD_PRELOAD=") + c.preload);
        }
        const Environment child = WithUmockdevPreload(environment);
        EXPECT_EQ(Value(child, "LD_PRELOAD"), c.expected) << (c.preload ? c.preload : "unset");
        EXPECT_EQ(Value(child, "UMOCKDEV_DIR"), "/tmp/umockdev.1");
        EXPECT_EQ(std::count_if(child.begin(), child.end(),
                                [](const std::string& s) { return s.starts_with("LD_PRELOAD="); }),
                  1);
    }
}

TEST(PreloadedEnvironment, AddressSanitizerLetsThePreloadGoFirstKeepingTheUsersOptions) {
    const std::pair<const char*, const char*> cases[] = {
        {nullptr, "verify_asan_link_order=0"},
        {"detect_leaks=0", "detect_leaks=0:verify_asan_link_order=0"},
        {"verify_asan_link_order=0", "verify_asan_link_order=0"},  // a launcher in a launcher
    };
    for (const auto& [options, expected] : cases) {
        Environment environment;
        if (options != nullptr) {
            environment.push_back(std::string("ASAN_OPTIONS=") + options);
        }
        EXPECT_EQ(Value(WithUmockdevPreload(environment), "ASAN_OPTIONS"), expected);
    }
}

}  // namespace
