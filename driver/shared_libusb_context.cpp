#include "driver/shared_libusb_context.h"

#include <libusb.h>

#include <mutex>

namespace {

std::mutex& ContextMutex() {
    static std::mutex mutex;
    return mutex;
}

// Refers to the context without keeping it alive.
std::weak_ptr<libusb_context>& CurrentContext() {
    static std::weak_ptr<libusb_context> current;
    return current;
}

void EndContext(libusb_context* context) { libusb_exit(context); }

}  // namespace

LibusbContextReference AcquireLibusbContext(int& libusbError) {
    const std::lock_guard lock(ContextMutex());
    if (LibusbContextReference context = CurrentContext().lock()) {
        return context;
    }
    libusb_context* made = nullptr;
    libusbError = libusb_init(&made);
    if (libusbError != LIBUSB_SUCCESS) {
        return nullptr;
    }
    LibusbContextReference context(made, EndContext);
    CurrentContext() = context;
    return context;
}
