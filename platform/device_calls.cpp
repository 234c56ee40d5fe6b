#include "platform/device_calls.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

#include "platform/device_names.h"
#include "platform/last_error.h"

namespace {

constexpr std::string_view kDevicePrefix = "\\\\.\\";
// The longest path the device calls accept, as on the platform they stand in for.
constexpr std::size_t kMaxPathLength = 259;

// Handles are small numbers that are never reused, so a stale handle can never reach a device
// opened later.
std::map<std::uintptr_t, std::unique_ptr<Device>>& OpenDevices() {
    static std::map<std::uintptr_t, std::unique_ptr<Device>> devices;
    return devices;
}
std::uintptr_t nextHandle = 4;

Device* FindDevice(HANDLE handle) {
    auto& devices = OpenDevices();
    auto found = devices.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == devices.end() ? nullptr : found->second.get();
}

}  // namespace

HANDLE CreateFileA(LPCSTR path, DWORD /*desiredAccess*/, DWORD /*shareMode*/,
                   SECURITY_ATTRIBUTES* securityAttributes, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile) {
    if (path == nullptr || securityAttributes != nullptr || creationDisposition != OPEN_EXISTING ||
        flagsAndAttributes != 0 || templateFile != nullptr) {
        return INVALID_HANDLE_VALUE;
    }
    const std::string_view fullPath(path, strnlen(path, kMaxPathLength + 1));
    if (fullPath.size() > kMaxPathLength || !fullPath.starts_with(kDevicePrefix)) {
        return INVALID_HANDLE_VALUE;
    }
    std::unique_ptr<Device> device = OpenDeviceByName(fullPath.substr(kDevicePrefix.size()));
    if (!device) {
        return INVALID_HANDLE_VALUE;
    }
    const std::uintptr_t handle = nextHandle;
    nextHandle += 4;
    OpenDevices().emplace(handle, std::move(device));
    return reinterpret_cast<HANDLE>(handle);
}

BOOL DeviceIoControl(HANDLE handle, DWORD ioControlCode, LPVOID inBuffer, DWORD inBufferSize,
                     LPVOID outBuffer, DWORD outBufferSize, LPDWORD bytesReturned,
                     OVERLAPPED* overlapped) {
    DWORD count = 0;
    Device* device = FindDevice(handle);
    SetLastError(device == nullptr       ? ERROR_INVALID_HANDLE
                 : overlapped != nullptr ? ERROR_INVALID_PARAMETER
                                         : ERROR_SUCCESS);
    const bool ok =
        device != nullptr && overlapped == nullptr &&
        device->IoControl(ioControlCode, inBuffer, inBufferSize, outBuffer, outBufferSize, count);
    // A device that fails a request without saying why: the platform's word for "it refused".
    if (!ok && GetLastError() == ERROR_SUCCESS) {
        SetLastError(ERROR_GEN_FAILURE);
    }
    if (bytesReturned != nullptr) {
        *bytesReturned = ok ? count : 0;
    }
    return ok ? 1 : 0;
}

BOOL CloseHandle(HANDLE handle) {
    auto& devices = OpenDevices();
    auto found = devices.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == devices.end() || !found->second->Close()) {
        return 0;
    }
    devices.erase(found);
    return 1;
}
