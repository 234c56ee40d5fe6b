#include "tests/support/dac_capability_drop.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kDacCapabilities = 1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH;

// The raw calls act on the calling thread alone, which is what is wanted here.
bool GetCapabilities(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool SetCapabilities(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

ScopedDacCapabilityDrop::ScopedDacCapabilityDrop() {
    __user_cap_data_struct data[2] = {};
    if (!GetCapabilities(data)) {
        return;
    }
    savedEffective_ = data[0].effective;
    data[0].effective &= ~kDacCapabilities;
    dropped_ = SetCapabilities(data);
}

ScopedDacCapabilityDrop::~ScopedDacCapabilityDrop() {
    __user_cap_data_struct data[2] = {};
    if (!dropped_ || !GetCapabilities(data)) {
        return;
    }
    data[0].effective = savedEffective_;
    SetCapabilities(data);
}
