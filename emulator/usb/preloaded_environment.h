// The environment for a child program that is to reach the boards of a testbed held by this
// process: this process's own, which holds the testbed's UMOCKDEV_DIR, with umockdev's preload
// library in LD_PRELOAD in place of whatever was there (and AddressSanitizer told to let it go
// first).
#pragma once

#include <string>
#include <vector>

inline constexpr const char* kUmockdevPreloadLibrary = "libumockdev-preload.so.0";

std::vector<std::string> EnvironmentWithUmockdevPreload();
