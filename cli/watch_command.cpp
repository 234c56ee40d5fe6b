// fx2ctl watch PORT: reads the port every interval and shows the first value and each change,
// until it has shown --count lines, a read fails, or SIGINT or SIGTERM asks it to stop.
#include <chrono>

#include "cli/board_connection.h"
#include "cli/commands.h"
#include "cli/output_format.h"

int RunWatch(const Invocation& invocation, LineOutput& output) {
    // Before the board opens: the threads libusb starts then hold the signals too.
    StopSignals stop;
    BoardConnection board;
    if (!OpenForWatching(stop, board, invocation)) {
        return kExitFailed;
    }
    const std::uint8_t port = invocation.ports.front();
    const std::chrono::milliseconds interval(invocation.intervalMs);
    std::optional<std::uint32_t> shown;
    std::uint32_t lines = 0;
    // Reads keep to the interval's beat; after a read that took longer, the next comes at once.
    auto next = std::chrono::steady_clock::now();
    while (true) {
        const auto value = board.Read(port);
        if (!value) {
            return kExitFailed;
        }
        if (value != shown) {
            const std::string time = FormatLocalTime(std::chrono::system_clock::now());
            if (!output.Write(FormatWatchLine(time, port, *value, invocation.json))) {
                return kExitFailed;
            }
            shown = value;
            if (invocation.count && ++lines == *invocation.count) {
                return kExitDone;
            }
        }
        next = std::max(next + interval, std::chrono::steady_clock::now());
        if (stop.WaitUntil(next)) {
            return kExitDone;
        }
    }
}
