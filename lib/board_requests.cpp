// The three requests, each through UsbBoard's own method, on a board the library has open.
#include <string>

#include "board/mode_setting.h"
#include "board_access.h"
#include "text/hex_format.h"

namespace {

using fx2lib::CallReasons;
using fx2lib::OnOpenBoard;
using fx2lib::PortName;

std::string Hex(unsigned value, int digits) { return "0x" + FormatHex(value, digits); }

// Checks what every request takes; 0 or the failure, said.
int CheckPort(CallReasons& reasons, unsigned port) {
    if (port < FX2_PORT_COUNT) {
        return FX2_OK;
    }
    return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT, "port " + std::to_string(port) +
                                                        " does not exist: ports are 0 to 4 (A "
                                                        "to E)");
}

}  // namespace

extern "C" int fx2_set_mode(fx2_board* board, unsigned int word) {
    CallReasons reasons;
    if (word > 0xFFFF || (word & kModeWordAlwaysClear) != 0) {
        return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT,
                            Hex(word, 4) + " is no mode word: 0 to 0xFFFF with bit 13 clear");
    }
    const auto setting = ModeSettingOf(static_cast<std::uint16_t>(word));
    return OnOpenBoard(
        reasons, board, [&] { return "sending the mode word " + Hex(word, 4); },
        [&](UsbBoard& usb) { return usb.SetMode(setting); });
}

extern "C" int fx2_write_port(fx2_board* board, unsigned int port, unsigned int value) {
    CallReasons reasons;
    if (const int bad = CheckPort(reasons, port); bad != FX2_OK) {
        return bad;
    }
    if (value > 0xFF) {
        return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT,
                            std::to_string(value) + " is no byte: a port takes 0 to 255");
    }
    return OnOpenBoard(
        reasons, board, [&] { return "writing " + Hex(value, 2) + " to " + PortName(port); },
        [&](UsbBoard& usb) {
            return usb.WritePort(static_cast<std::uint8_t>(port), static_cast<std::uint8_t>(value));
        });
}

extern "C" int fx2_read_port(fx2_board* board, unsigned int port, unsigned int* value) {
    CallReasons reasons;
    if (const int bad = CheckPort(reasons, port); bad != FX2_OK) {
        return bad;
    }
    if (value == nullptr) {
        return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT, "fx2_read_port got NULL for the value");
    }
    const unsigned ports[] = {port};
    return fx2lib::ReadPorts(reasons, board, ports,
                             [&](unsigned, unsigned read) { *value = read; });
}
