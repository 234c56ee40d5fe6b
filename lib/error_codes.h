// The library's codes for what the device calls say went wrong.
#pragma once

#include "platform/win_types.h"

namespace fx2lib {

// An FX2_ERROR_ code for GetLastError's value after a failed device call.
int ErrorOfLastError(DWORD lastError);

}  // namespace fx2lib
