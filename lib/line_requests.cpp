// One pin at a time: a line's level read from its port, and lines set by a read and a write of
// each port they lie on, so that the port's other pins keep their levels.
#include <cstdint>
#include <string>
#include <vector>

#include "board/mode_setting.h"
#include "board_access.h"
#include "lines.h"
#include "text/hex_format.h"

namespace {

using fx2lib::BitOfLine;
using fx2lib::CallReasons;
using fx2lib::OnOpenBoard;
using fx2lib::PortName;
using fx2lib::PortOfLine;

// A port's value as the lines see it: the board answers the byte in the reply's low half.
constexpr unsigned kPortBits = 0xFF;

// Each port's new value from its old one: what set and toggle do, each in its own way.
template <typename NewValue>
int ReadAndWritePorts(CallReasons& reasons, fx2_board* board, const unsigned* lines,
                      std::size_t count, NewValue newValue) {
    const std::vector<unsigned> ports = fx2lib::PortsOfLines(lines, count);
    std::string step = "reading " + PortName(ports.front());
    fx2lib::WholeReads reads;
    // The whole of it with the board to itself: a port read and written meanwhile by another
    // thread would lose that thread's write.
    const int code = OnOpenBoard(
        reasons, board, [&] { return step; },
        [&](UsbBoard& usb) {
            for (const unsigned port : ports) {
                const auto wire = static_cast<std::uint8_t>(port);
                step = "reading " + PortName(port);
                const std::int32_t read = reads.Read(usb, port);
                if (read < 0) {
                    return -1;
                }
                const unsigned value = newValue(port, static_cast<unsigned>(read) & kPortBits);
                step = "writing 0x" + FormatHex(value, 2) + " to " + PortName(port);
                if (usb.WritePort(wire, static_cast<std::uint8_t>(value)) < 0) {
                    return -1;
                }
            }
            return 0;
        });
    return reads.Outcome(reasons, code, step);
}

}  // namespace

extern "C" int fx2_mode_port_is_output(unsigned int word, unsigned int port) {
    return port < FX2_PORT_COUNT && MODE_PORT_IS_OUTPUT(word, port) ? 1 : 0;
}

extern "C" int fx2_get_lines(fx2_board* board, const unsigned int* lines, size_t count,
                             unsigned int* levels) {
    CallReasons reasons;
    if (const int bad = fx2lib::CheckLines(reasons, "fx2_get_lines", lines, count, false);
        bad != FX2_OK) {
        return bad;
    }
    if (levels == nullptr) {
        return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT, "fx2_get_lines got NULL for the levels");
    }
    const std::vector<unsigned> ports = fx2lib::PortsOfLines(lines, count);
    unsigned values[FX2_PORT_COUNT] = {};
    const int code = fx2lib::ReadPorts(
        reasons, board, ports, [&](unsigned port, unsigned value) { values[port] = value; });
    if (code != FX2_OK) {
        return code;
    }
    for (std::size_t i = 0; i < count; ++i) {
        levels[i] = fx2lib::LevelOfLine(lines[i], values[PortOfLine(lines[i])]);
    }
    return FX2_OK;
}

extern "C" int fx2_set_lines(fx2_board* board, const unsigned int* lines,
                             const unsigned int* levels, size_t count) {
    CallReasons reasons;
    if (const int bad = fx2lib::CheckLines(reasons, "fx2_set_lines", lines, count, true);
        bad != FX2_OK) {
        return bad;
    }
    if (levels == nullptr) {
        return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT, "fx2_set_lines got NULL for the levels");
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (levels[i] > 1) {
            return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT,
                                "fx2_set_lines got the level " + std::to_string(levels[i]) +
                                    " for " + fx2lib::LineName(lines[i]) + ": a level is 0 or 1");
        }
    }
    return ReadAndWritePorts(reasons, board, lines, count, [&](unsigned port, unsigned value) {
        for (std::size_t i = 0; i < count; ++i) {
            if (PortOfLine(lines[i]) == port) {
                value = levels[i] != 0 ? value | BitOfLine(lines[i]) : value & ~BitOfLine(lines[i]);
            }
        }
        return value;
    });
}

extern "C" int fx2_toggle_lines(fx2_board* board, const unsigned int* lines, size_t count) {
    CallReasons reasons;
    if (const int bad = fx2lib::CheckLines(reasons, "fx2_toggle_lines", lines, count, true);
        bad != FX2_OK) {
        return bad;
    }
    return ReadAndWritePorts(reasons, board, lines, count, [&](unsigned port, unsigned value) {
        for (std::size_t i = 0; i < count; ++i) {
            if (PortOfLine(lines[i]) == port) {
                value ^= BitOfLine(lines[i]);
            }
        }
        return value;
    });
}
