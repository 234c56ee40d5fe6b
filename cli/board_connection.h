// The board for one fx2ctl command, through the library as any other program reaches it: opened
// as the person chose it, closed when the connection goes. Each failure is said on standard
// error after the driver's reason line, naming what failed; a refusal (a stall, which the driver
// does not report) is named as one.
#pragma once

#include <fx2control.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "cli/arguments.h"
#include "cli/stop_signals.h"

class BoardConnection {
public:
    BoardConnection() = default;
    ~BoardConnection() { fx2_close(board_); }
    BoardConnection(const BoardConnection&) = delete;
    BoardConnection& operator=(const BoardConnection&) = delete;

    // choice: which board, as the person said it; nothing for the first.
    bool Open(const std::optional<ChosenBoard>& choice);
    // Sends the word and returns it once the board took it.
    std::optional<std::uint16_t> SendMode(std::uint16_t word);
    bool Write(std::uint8_t port, std::uint8_t value);
    // The port's value as the window computes it, reply[1] * 256 + reply[0].
    std::optional<std::uint32_t> Read(std::uint8_t port);

    // The lines' levels, each port read once.
    std::optional<std::vector<unsigned>> GetLines(const std::vector<NamedLine>& lines);
    // One read and one write of each port the lines lie on.
    bool SetLines(const std::vector<NamedLine>& lines, const std::vector<unsigned>& levels);
    bool ToggleLines(const std::vector<NamedLine>& lines);

    struct MonitorStop {
        void operator()(fx2_monitor* monitor) const { fx2_monitor_stop(monitor); }
    };
    using Monitor = std::unique_ptr<fx2_monitor, MonitorStop>;
    // Watches the lines as mon asks; stop it (let it go) before the connection goes.
    Monitor StartMonitor(const Invocation& invocation);
    // The next edge, as fx2_monitor_read(monitor, edge, 0): 1, 0, or -1 with the failure said.
    static int NextEdge(const Invocation& invocation, fx2_monitor* monitor, fx2_edge& edge);

private:
    fx2_board* board_ = nullptr;
};

// What read, write and watch do before their own requests: open the board and send it the mode
// word, as OpenUSB does, since the ports take their directions from it (unless --no-mode).
// False, with the failure said, if the board could not be opened or refused the word.
bool OpenAndSetMode(BoardConnection& board, const Invocation& invocation);

// What watch and mon do before their reads: take SIGINT and SIGTERM (stop, made before the board
// opens, so that the threads libusb starts hold them too), then OpenAndSetMode. False, with the
// failure said, if either failed.
bool OpenForWatching(const StopSignals& stop, BoardConnection& board, const Invocation& invocation);
