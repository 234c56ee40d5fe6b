#include "driver/reason_output.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace {
std::atomic<ReasonOutput> output{nullptr};
}

void SetReasonOutput(ReasonOutput replacement) { output.store(replacement); }

void WriteReason(std::string_view sentence) {
    const ReasonOutput current = output.load();
    (current != nullptr ? current : WriteReasonToStandardError)(sentence);
}

// One write per line, so that lines from several threads or processes do not interleave.
void WriteReasonToStandardError(std::string_view sentence) {
    const std::string line = "fx2-control: " + std::string(sentence) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
