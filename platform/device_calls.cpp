#include "platform/device_calls.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/device_names.h"
#include "platform/last_error.h"

namespace {

constexpr std::string_view kDevicePrefix = "\\\\.\\";
// The longest path the device calls accept, as on the platform they stand in for.
constexpr std::size_t kMaxPathLength = 259;

// Handles are small numbers that are never reused, so a stale handle can never reach a device
// opened later. A request holds its device, not the table: another thread's open, request or
// close of another handle goes on meanwhile.
struct HandleTable {
    std::mutex mutex;
    std::map<std::uintptr_t, std::shared_ptr<Device>> devices;
    std::uintptr_t nextHandle = 4;
};

HandleTable& OpenDevices() {
    static HandleTable table;
    return table;
}

std::shared_ptr<Device> FindDevice(HANDLE handle) {
    HandleTable& table = OpenDevices();
    const std::lock_guard lock(table.mutex);
    auto found = table.devices.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == table.devices.end() ? nullptr : found->second;
}

}  // namespace

HANDLE CreateFileA(LPCSTR path, DWORD /*desiredAccess*/, DWORD /*shareMode*/,
                   SECURITY_ATTRIBUTES* securityAttributes, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile) {
    if (path == nullptr || securityAttributes != nullptr || creationDisposition != OPEN_EXISTING ||
        flagsAndAttributes != 0 || templateFile != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string_view fullPath(path, strnlen(path, kMaxPathLength + 1));
    if (fullPath.size() > kMaxPathLength || !fullPath.starts_with(kDevicePrefix)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    // An opener that fails without saying why: nothing serves the name.
    SetLastError(ERROR_FILE_NOT_FOUND);
    std::unique_ptr<Device> device = OpenDeviceByName(fullPath.substr(kDevicePrefix.size()));
    if (!device) {
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    HandleTable& table = OpenDevices();
    const std::lock_guard lock(table.mutex);
    const std::uintptr_t handle = table.nextHandle;
    table.nextHandle += 4;
    table.devices.emplace(handle, std::move(device));
    return reinterpret_cast<HANDLE>(handle);
}

BOOL DeviceIoControl(HANDLE handle, DWORD ioControlCode, LPVOID inBuffer, DWORD inBufferSize,
                     LPVOID outBuffer, DWORD outBufferSize, LPDWORD bytesReturned,
                     OVERLAPPED* overlapped) {
    DWORD count = 0;
    const std::shared_ptr<Device> device = FindDevice(handle);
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
    const std::shared_ptr<Device> device = FindDevice(handle);
    if (device == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!device->Close()) {
        return 0;
    }
    HandleTable& table = OpenDevices();
    const std::lock_guard lock(table.mutex);
    table.devices.erase(reinterpret_cast<std::uintptr_t>(handle));
    return 1;
}
