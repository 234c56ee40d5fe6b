#include "tests/driver/libusb_outcomes.h"

#include <dlfcn.h>
#include <libusb.h>

namespace {

// libusb's own definition of the function this file stands in for.
template <typename Function>
Function* Libusbs(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

LibusbOutcomes& ArmedLibusbOutcomes() {
    static LibusbOutcomes outcomes;
    return outcomes;
}

extern "C" {

int libusb_control_transfer(libusb_device_handle* handle, uint8_t requestType, uint8_t request,
                            uint16_t value, uint16_t index, unsigned char* data, uint16_t length,
                            unsigned int timeout) {
    if (const auto armed = ArmedLibusbOutcomes().controlTransfer) {
        return *armed;
    }
    static auto* const real = Libusbs<decltype(libusb_control_transfer)>("libusb_control_transfer");
    return real(handle, requestType, request, value, index, data, length, timeout);
}

int libusb_init(libusb_context** context) {
    if (const auto armed = ArmedLibusbOutcomes().init) {
        return *armed;
    }
    static auto* const real = Libusbs<decltype(libusb_init)>("libusb_init");
    return real(context);
}

ssize_t libusb_get_device_list(libusb_context* context, libusb_device*** list) {
    if (const auto armed = ArmedLibusbOutcomes().deviceList) {
        return *armed;
    }
    static auto* const real = Libusbs<decltype(libusb_get_device_list)>("libusb_get_device_list");
    return real(context, list);
}

int libusb_open(libusb_device* device, libusb_device_handle** handle) {
    if (const auto armed = ArmedLibusbOutcomes().open) {
        return *armed;
    }
    static auto* const real = Libusbs<decltype(libusb_open)>("libusb_open");
    return real(device, handle);
}

int libusb_get_device_descriptor(libusb_device* device, libusb_device_descriptor* descriptor) {
    const LibusbOutcomes& armed = ArmedLibusbOutcomes();
    if (armed.unreadableAddress && libusb_get_device_address(device) == *armed.unreadableAddress) {
        return armed.descriptorError;
    }
    static auto* const real =
        Libusbs<decltype(libusb_get_device_descriptor)>("libusb_get_device_descriptor");
    return real(device, descriptor);
}

}  // extern "C"
