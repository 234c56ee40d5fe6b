// Why the latest call of each thread failed: the driver's own sentence when it gave one, else the
// library's. Every entry point that can fail keeps one CallReasons for the length of the call.
#pragma once

#include <string>

#include "fx2control.h"

namespace fx2lib {

class CallReasons {
public:
    // Starts listening for the driver's reason lines on this thread.
    CallReasons();
    CallReasons(const CallReasons&) = delete;
    CallReasons& operator=(const CallReasons&) = delete;

    // Ends the call with code: keeps the driver's sentence if it said one during the call, else
    // makes sentence the thread's last reason. Returns code.
    int Fail(int code, const std::string& sentence);
};

// The thread's last reason; "" before any failure.
const char* LastReason();

void SetLogHandler(fx2_log_handler handler, void* userData);

}  // namespace fx2lib
