#include "platform/device_calls.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/device_names.h"
#include "platform/last_error.h"

namespace {

constexpr std::string_view kDevicePrefix = "\\\\.\\";
// The longest path the device calls accept, as on the platform they stand in for.
constexpr std::size_t kMaxPathLength = 259;

// Handles are a slot and the slot's generation, so that a stale handle never reaches a device
// opened later in the same slot. Finding a handle's device takes no lock: one handle's requests
// and its close do not overlap (device_calls.h), and another thread's open, request or close of
// another handle goes on meanwhile. Slots are never freed.
struct HandleSlot {
    // Odd while a device is open in it.
    std::atomic<std::uint32_t> generation{0};
    std::atomic<Device*> device{nullptr};
    std::uint32_t nextFree = 0;  // a slot index + 1; 0: none
};

constexpr std::uint32_t kChunkSlots = 64;
constexpr std::uint32_t kMaxChunks = 4096;
constexpr unsigned kIndexBits = 18;
constexpr unsigned kLowBits = 2;  // clear, as the platform's own handles are multiples of 4
static_assert(kChunkSlots * kMaxChunks <= (1u << kIndexBits));

struct HandleTable {
    std::mutex mutex;  // for opening and closing, never for finding
    std::atomic<HandleSlot*> chunks[kMaxChunks] = {};
    std::uint32_t slots = 0;
    std::uint32_t firstFree = 0;
};

HandleTable& OpenDevices() {
    static HandleTable table;
    return table;
}

HANDLE HandleOf(std::uint32_t index, std::uint32_t generation) {
    const std::uintptr_t value = (static_cast<std::uintptr_t>(generation) << kIndexBits | index)
                                 << kLowBits;
    return reinterpret_cast<HANDLE>(value);
}

HandleSlot& SlotAt(HandleTable& table, std::uint32_t index) {
    return table.chunks[index / kChunkSlots].load(std::memory_order_relaxed)[index % kChunkSlots];
}

// The slot a handle names, with the generation it expects; null for none.
HandleSlot* SlotOf(HANDLE handle, std::uint32_t& generation) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    const auto index = static_cast<std::uint32_t>(value >> kLowBits) & ((1u << kIndexBits) - 1);
    generation = static_cast<std::uint32_t>(value >> (kLowBits + kIndexBits));
    if ((value & ((1u << kLowBits) - 1)) != 0 || index / kChunkSlots >= kMaxChunks ||
        (generation & 1u) == 0) {
        return nullptr;
    }
    HandleSlot* chunk = OpenDevices().chunks[index / kChunkSlots].load(std::memory_order_acquire);
    return chunk == nullptr ? nullptr : &chunk[index % kChunkSlots];
}

Device* FindDevice(HANDLE handle) {
    std::uint32_t generation = 0;
    HandleSlot* slot = SlotOf(handle, generation);
    if (slot == nullptr || slot->generation.load(std::memory_order_acquire) != generation) {
        return nullptr;
    }
    return slot->device.load(std::memory_order_relaxed);
}

// Puts an opened device in a free slot and returns its handle, or INVALID_HANDLE_VALUE when no
// slot is left.
HANDLE Keep(std::unique_ptr<Device> device) {
    HandleTable& table = OpenDevices();
    const std::lock_guard lock(table.mutex);
    if (table.firstFree == 0) {
        if (table.slots / kChunkSlots >= kMaxChunks) {
            return INVALID_HANDLE_VALUE;
        }
        auto* chunk = new HandleSlot[kChunkSlots];
        for (std::uint32_t i = 0; i + 1 < kChunkSlots; ++i) {
            chunk[i].nextFree = table.slots + i + 2;
        }
        table.chunks[table.slots / kChunkSlots].store(chunk, std::memory_order_release);
        table.firstFree = table.slots + 1;
        table.slots += kChunkSlots;
    }
    const std::uint32_t index = table.firstFree - 1;
    HandleSlot& slot = SlotAt(table, index);
    table.firstFree = slot.nextFree;
    slot.device.store(device.release(), std::memory_order_relaxed);
    const std::uint32_t generation = slot.generation.load(std::memory_order_relaxed) + 1;
    slot.generation.store(generation, std::memory_order_release);
    return HandleOf(index, generation);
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
    const HANDLE handle = Keep(std::move(device));
    if (handle == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    }
    return handle;
}

BOOL DeviceIoControl(HANDLE handle, DWORD ioControlCode, LPVOID inBuffer, DWORD inBufferSize,
                     LPVOID outBuffer, DWORD outBufferSize, LPDWORD bytesReturned,
                     OVERLAPPED* overlapped) {
    DWORD count = 0;
    Device* const device = FindDevice(handle);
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
    std::uint32_t generation = 0;
    HandleSlot* slot = SlotOf(handle, generation);
    Device* const device = FindDevice(handle);
    if (device == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!device->Close()) {
        return 0;
    }
    HandleTable& table = OpenDevices();
    {
        const std::lock_guard lock(table.mutex);
        slot->device.store(nullptr, std::memory_order_relaxed);
        slot->generation.store(generation + 1, std::memory_order_release);
        const auto value = reinterpret_cast<std::uintptr_t>(handle);
        slot->nextFree = table.firstFree;
        table.firstFree =
            (static_cast<std::uint32_t>(value >> kLowBits) & ((1u << kIndexBits) - 1)) + 1;
    }
    delete device;
    return 1;
}
