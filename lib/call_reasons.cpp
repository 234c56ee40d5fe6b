#include "call_reasons.h"

#include <mutex>
#include <string_view>

#include "driver/reason_output.h"

namespace fx2lib {
namespace {

struct ThreadReasons {
    std::string last;
    bool driverSpoke = false;
};

ThreadReasons& ThisThread() {
    thread_local ThreadReasons reasons;
    return reasons;
}

struct LogHandler {
    std::mutex mutex;
    fx2_log_handler handler = nullptr;
    void* userData = nullptr;
};

LogHandler& Handler() {
    static LogHandler handler;
    return handler;
}

// Every reason line of the driver passes here, on the thread whose call failed.
void ReceiveReason(std::string_view sentence) {
    ThreadReasons& reasons = ThisThread();
    reasons.last.assign(sentence);
    reasons.driverSpoke = true;
    fx2_log_handler handler = nullptr;
    void* userData = nullptr;
    {
        LogHandler& current = Handler();
        const std::lock_guard lock(current.mutex);
        handler = current.handler;
        userData = current.userData;
    }
    if (handler != nullptr) {
        handler(reasons.last.c_str(), userData);
    } else {
        WriteReasonToStandardError(sentence);
    }
}

}  // namespace

CallReasons::CallReasons() {
    // Once for the process, on whichever call comes first: from then on the driver writes
    // through the library.
    static std::once_flag routed;
    std::call_once(routed, [] { SetReasonOutput(ReceiveReason); });
    ThisThread().driverSpoke = false;
}

int CallReasons::Fail(int code, const std::string& sentence) {
    ThreadReasons& reasons = ThisThread();
    if (!reasons.driverSpoke) {
        reasons.last = sentence;
    }
    return code;
}

const char* LastReason() { return ThisThread().last.c_str(); }

void SetLogHandler(fx2_log_handler handler, void* userData) {
    LogHandler& current = Handler();
    const std::lock_guard lock(current.mutex);
    current.handler = handler;
    current.userData = userData;
}

}  // namespace fx2lib
