/*
 * Makes the library calls for one command and turns their error codes into what the commands test:
 * false, an empty optional, -1 or an empty Monitor, after a message naming the request. Open fills
 * board_, which the other requests on the board use, so it has to succeed before them;
 * OpenAndSetMode and OpenForWatching put those first steps in order. For the line methods the
 * numbers go to the library and the names go into the message.
 */
#include "cli/board_connection.h"

#include <string>

#include "cli/line_output.h"
#include "cli/output_format.h"

namespace {

// What failed, after the driver's reason; a stall gets no reason from the driver, so it is
// named here.
void SayRequestFailed(const std::string& request, int error) {
    // Only a refusal gets a cause added: "reading A3 relay1 failed: the board refused it".
    SayFailure(request + " failed" + (error == FX2_ERROR_REFUSED ? ": the board refused it" : ""));
}

std::string PortName(std::uint8_t port) { return std::string("port ") + PortLetter(port); }

// Keeps order and duplicates, so the number at index i belongs to lines[i]; GetLines and SetLines
// pair lines with levels by that index.
std::vector<unsigned> LinesOf(const std::vector<NamedLine>& lines) {
    std::vector<unsigned> numbers;
    for (const NamedLine& named : lines) {
        numbers.push_back(named.line);
    }
    return numbers;
}

// "reading A3 relay1": what a line command did, with the lines as the person named them.
std::string Doing(const char* doing, const std::vector<NamedLine>& lines) {
    std::string what = doing;
    for (const NamedLine& named : lines) {
        what += " " + named.name;
    }
    return what;
}

}  // namespace

bool BoardConnection::Open(const std::optional<ChosenBoard>& choice) {
    const int error =
        choice ? fx2_open_described(choice->selector.c_str(), choice->saidAs.c_str(), &board_)
               : fx2_open(nullptr, &board_);
    if (error != FX2_OK) {
        SayFailure("could not open the board" + (choice ? " chosen by " + choice->saidAs : ""));
        return false;
    }
    return true;
}

std::optional<std::uint16_t> BoardConnection::SendMode(std::uint16_t word) {
    if (const int error = fx2_set_mode(board_, word); error != FX2_OK) {
        SayRequestFailed("sending the mode word " + FormatModeWord(word), error);
        return std::nullopt;
    }
    return word;
}

bool BoardConnection::Write(std::uint8_t port, std::uint8_t value) {
    if (const int error = fx2_write_port(board_, port, value); error != FX2_OK) {
        SayRequestFailed("writing " + FormatPortValue(value) + " to " + PortName(port), error);
        return false;
    }
    return true;
}

std::optional<std::uint32_t> BoardConnection::Read(std::uint8_t port) {
    unsigned value = 0;
    if (const int error = fx2_read_port(board_, port, &value); error != FX2_OK) {
        SayRequestFailed("reading " + PortName(port), error);
        // Empty rather than 0, because 0 is a value a port can read as.
        return std::nullopt;
    }
    return value;
}

std::optional<std::vector<unsigned>> BoardConnection::GetLines(
    const std::vector<NamedLine>& lines) {
    const std::vector<unsigned> numbers = LinesOf(lines);
    // Sized before the call, since the library writes through the bare pointer: three lines need
    // three slots, and a line named twice takes two.
    std::vector<unsigned> levels(numbers.size());
    if (const int error = fx2_get_lines(board_, numbers.data(), numbers.size(), levels.data());
        error != FX2_OK) {
        SayRequestFailed(Doing("reading", lines), error);
        return std::nullopt;
    }
    return levels;
}

bool BoardConnection::SetLines(const std::vector<NamedLine>& lines,
                               const std::vector<unsigned>& levels) {
    const std::vector<unsigned> numbers = LinesOf(lines);
    // One count covers both arrays, so levels must hold at least one entry for each line.
    if (const int error = fx2_set_lines(board_, numbers.data(), levels.data(), numbers.size());
        error != FX2_OK) {
        SayRequestFailed(Doing("setting", lines), error);
        return false;
    }
    return true;
}

bool BoardConnection::ToggleLines(const std::vector<NamedLine>& lines) {
    const std::vector<unsigned> numbers = LinesOf(lines);
    if (const int error = fx2_toggle_lines(board_, numbers.data(), numbers.size());
        error != FX2_OK) {
        SayRequestFailed(Doing("toggling", lines), error);
        return false;
    }
    return true;
}

BoardConnection::Monitor BoardConnection::StartMonitor(const Invocation& invocation) {
    const std::vector<unsigned> numbers = LinesOf(invocation.lines);
    fx2_monitor* monitor = nullptr;
    if (const int error =
            fx2_monitor_start(board_, numbers.data(), numbers.size(), invocation.edges,
                              invocation.periodNs, invocation.debounceNs, &monitor);
        error != FX2_OK) {
        SayRequestFailed(Doing("watching", invocation.lines), error);
    }
    // Reached after a failed start too: if monitor stayed null, the result is empty and its
    // deleter does not run. Test it before calling NextEdge.
    return Monitor(monitor);
}

int BoardConnection::NextEdge(const Invocation& invocation, fx2_monitor* monitor, fx2_edge& edge) {
    const int got = fx2_monitor_read(monitor, &edge, 0);
    // Negative codes are said here and folded into -1, so the caller has one failure value to
    // test; 0 and 1 pass through unchanged.
    if (got < 0) {
        SayRequestFailed(Doing("watching", invocation.lines), got);
        return -1;
    }
    return got;
}

bool OpenAndSetMode(BoardConnection& board, const Invocation& invocation) {
    if (!board.Open(invocation.board)) {
        return false;
    }
    // Without a mode word the left side is already true, so the empty optional is not dereferenced
    // and nothing is sent.
    return !invocation.modeFirst || board.SendMode(*invocation.modeFirst).has_value();
}

bool OpenForWatching(const StopSignals& stop, BoardConnection& board,
                     const Invocation& invocation) {
    // Tested first, so that a watch that could not be stopped cleanly never opens the board.
    if (!stop.Ready()) {
        SayFailure("cannot take SIGINT and SIGTERM to stop watching");
        return false;
    }
    return OpenAndSetMode(board, invocation);
}
