#include "cli/board_connection.h"

#include <string>

#include "board/mode_setting.h"
#include "cli/line_output.h"
#include "cli/output_format.h"
#include "platform/last_error.h"

namespace {

// The device name the window opens; the driver decides which board stands behind it.
constexpr const char* kBoardName = "Ezusb-0";

// What failed, after the driver's reason; a stall gets no reason from the driver, so it is
// named here.
void SayRequestFailed(const std::string& request) {
    SayFailure(request + " failed" +
               (GetLastError() == ERROR_GEN_FAILURE ? ": the board refused it" : ""));
}

std::string PortName(std::uint8_t port) { return std::string("port ") + PortLetter(port); }

}  // namespace

bool BoardConnection::Open(const std::optional<BoardChoice>& choice) {
    ChooseEzusbBoard(choice);
    board_.handle = board_.Open(kBoardName);
    if (board_.handle == INVALID_HANDLE_VALUE) {
        SayFailure("could not open the board" + (choice ? " chosen by " + choice->saidAs : ""));
        return false;
    }
    return true;
}

std::optional<std::uint16_t> BoardConnection::SendMode(std::uint16_t word) {
    const std::int32_t accepted = board_.SetMode(ModeSettingOf(word));
    if (accepted < 0) {
        SayRequestFailed("sending the mode word " + FormatModeWord(word));
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(accepted);
}

bool BoardConnection::Write(std::uint8_t port, std::uint8_t value) {
    if (board_.WritePort(port, value) < 0) {
        SayRequestFailed("writing " + FormatPortValue(value) + " to " + PortName(port));
        return false;
    }
    return true;
}

std::optional<std::int32_t> BoardConnection::Read(std::uint8_t port) {
    const std::int32_t value = board_.ReadPort(port);
    if (value < 0) {
        SayRequestFailed("reading " + PortName(port));
        return std::nullopt;
    }
    return value;
}

void BoardConnection::Close() {
    if (board_.handle != INVALID_HANDLE_VALUE) {
        board_.Close(board_.handle);
    }
}
