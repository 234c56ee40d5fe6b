// The device calls' own rules, independent of any board.
#include "platform/device_calls.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_device.h"

namespace {

HANDLE OpenPath(const char* path) {
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

TEST(DeviceCalls, OnlyDevicePathsToServedNamesOpen) {
    ServedScriptedBoard served("Probe");
    const char* refused[] = {"Probe",      "\\\\.\\",         "\\\\.\\probe", "\\\\?\\Probe",
                             "\\.\\Probe", "\\\\.\\Probe\\x", "/dev/Probe"};
    for (const char* path : refused) {
        EXPECT_EQ(OpenPath(path), INVALID_HANDLE_VALUE) << path;
    }
    EXPECT_EQ(served->opens, 0);
    const HANDLE h = OpenPath("\\\\.\\Probe");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_NE(CloseHandle(h), 0);
}

TEST(DeviceCalls, RefusesWhatItCannotDo) {
    ServedScriptedBoard served("Probe");
    EXPECT_EQ(CreateFileA("\\\\.\\Probe", GENERIC_READ, 0, nullptr, 1 /* create new */, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(served->opens, 0);
}

TEST(DeviceCalls, HandlesAreNeverReusedAndCloseOnlyOnce) {
    ServedScriptedBoard served("Probe");
    const HANDLE first = OpenPath("\\\\.\\Probe");
    ASSERT_NE(CloseHandle(first), 0);
    const HANDLE second = OpenPath("\\\\.\\Probe");
    EXPECT_NE(first, second);
    EXPECT_EQ(CloseHandle(first), 0);
    std::uint8_t in[10] = {};
    DWORD count = 99;
    EXPECT_EQ(DeviceIoControl(first, 1, in, 10, nullptr, 0, &count, nullptr), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(served->requests.size(), 0u);
    EXPECT_NE(CloseHandle(second), 0);
    EXPECT_EQ(CloseHandle(INVALID_HANDLE_VALUE), 0);
    EXPECT_EQ(CloseHandle(nullptr), 0);
}

TEST(DeviceCalls, PassesRequestsThroughAndReportsTheByteCount) {
    ServedScriptedBoard served("Probe");
    served->answer.reply = {7, 8, 9};
    const HANDLE h = OpenPath("\\\\.\\Probe");
    std::uint8_t in[3] = {1, 2, 3};
    std::uint8_t out[2] = {};
    DWORD count = 0;
    EXPECT_NE(DeviceIoControl(h, 0x1234, in, 3, out, 2, &count, nullptr), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 8);
    EXPECT_EQ(served->requests.at(0).code, 0x1234u);
    CloseHandle(h);
}

}  // namespace
