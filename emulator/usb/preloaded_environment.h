// The environment for a child program that is to reach the boards of a testbed held by this
// process: this process's own, which holds the testbed's UMOCKDEV_DIR, with umockdev's preload
// library in LD_PRELOAD and AddressSanitizer told to let it go first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kUmockdevPreloadLibrary = "libumockdev-preload.so.0";

// environment: "NAME=value" settings. A preload list that has no umockdev preload library gets
// it in front of the libraries already listed, which stay; a list that names it already stays as
// it is, since whoever put a library in front of it (one that watches the device calls, say)
// meant it to come first.
std::vector<std::string> WithUmockdevPreload(std::vector<std::string> environment);

// This process's environment as WithUmockdevPreload makes it.
std::vector<std::string> EnvironmentWithUmockdevPreload();
