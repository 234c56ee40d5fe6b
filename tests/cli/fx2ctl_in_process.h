// fx2ctl run in the test's own process, its standard output and error captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/fx2ctl_in_cpp.h"

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

inline Ran Fx2ctl(const std::vector<std::string>& words, const char* boardVariable = nullptr) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    Ran ran;
    ran.status = RunFx2ctl(words, boardVariable);
    ran.out = ::testing::internal::GetCapturedStdout();
    ran.err = ::testing::internal::GetCapturedStderr();
    return ran;
}
