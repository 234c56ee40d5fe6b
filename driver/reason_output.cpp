#include "driver/reason_output.h"

#include <cstdio>
#include <string>

#include "core/reasons.h"

namespace {

void WriteLine(const char* sentence, void*) {
    const std::string line = "fx2-control: " + std::string(sentence) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void SendReasonsToStandardError() { core_set_log_handler(WriteLine, nullptr); }
