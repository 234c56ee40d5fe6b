#include "cli/board_connection.h"

#include <string>

#include "cli/line_output.h"
#include "cli/output_format.h"

namespace {

// What failed, after the driver's reason; a stall gets no reason from the driver, so it is
// named here.
void SayRequestFailed(const std::string& request, int error) {
    SayFailure(request + " failed" + (error == FX2_ERROR_REFUSED ? ": the board refused it" : ""));
}

std::string PortName(std::uint8_t port) { return std::string("port ") + PortLetter(port); }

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
        return std::nullopt;
    }
    return value;
}

bool OpenAndSetMode(BoardConnection& board, const Invocation& invocation) {
    if (!board.Open(invocation.board)) {
        return false;
    }
    return !invocation.modeFirst || board.SendMode(*invocation.modeFirst).has_value();
}
