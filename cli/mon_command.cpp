// fx2ctl mon LINE [LINE...]: one line for each edge the library's monitor finds on the lines,
// until --count edges, SIGINT or SIGTERM, or a failed read. The level at the start is no edge.
#include "cli/board_connection.h"
#include "cli/commands.h"
#include "cli/edge_output.h"

int RunMon(const Invocation& invocation, LineOutput& output) {
    // Before the board opens: the threads libusb starts then hold the signals too.
    StopSignals stop;
    BoardConnection board;
    if (!OpenForWatching(stop, board, invocation)) {
        return kExitFailed;
    }
    const BoardConnection::Monitor monitor = board.StartMonitor(invocation);
    if (!monitor) {
        return kExitFailed;
    }
    const EdgeStyle style{invocation.edgeClock, invocation.json, invocation.edgeFormat};
    std::uint32_t shown = 0;
    while (true) {
        fx2_edge edge{};
        int got = 0;
        while ((got = BoardConnection::NextEdge(invocation, monitor.get(), edge)) == 1) {
            const std::string& name = invocation.lines[edge.index].name;
            if (!output.Write(FormatEdgeLine(edge, name, style))) {
                return kExitFailed;
            }
            if (invocation.count && ++shown == *invocation.count) {
                return kExitDone;
            }
        }
        if (got < 0) {
            return kExitFailed;
        }
        // The monitor's descriptor is readable when the next read is due.
        if (stop.WaitReadable(fx2_monitor_fd(monitor.get()))) {
            return kExitDone;
        }
    }
}
