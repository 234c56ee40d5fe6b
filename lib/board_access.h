// The one road of every request the library sends: to the open board behind a token, one at a
// time, with the failure said in the calling thread's reason.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "call_reasons.h"
#include "error_codes.h"
#include "fx2control.h"
#include "open_boards.h"
#include "platform/last_error.h"

namespace fx2lib {

// Runs requests (calls of UsbBoard's methods, -1 on the first failure) on the open board behind
// token, with the board to itself: another thread's requests wait until they are done. what()
// names what failed for the sentence when the driver gives none; it is only made on failure, as
// a read loop should cost no more than the transfer.
template <typename Name, typename Requests>
int OnOpenBoard(CallReasons& reasons, fx2_board* token, Name what, Requests requests) {
    const auto opened = FindOpenBoard(token);
    if (opened == nullptr) {
        return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT,
                            what() +
                                " failed: the board is not open (it was closed, or never "
                                "opened)");
    }
    const std::lock_guard lock(opened->mutex);
    if (opened->closed) {
        return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT,
                            what() + " failed: the board was closed meanwhile");
    }
    if (opened->gone) {
        return reasons.Fail(FX2_ERROR_GONE, what() +
                                                " failed: the board is gone (unplugged); "
                                                "close it and open it again");
    }
    if (requests(opened->board) >= 0) {
        return FX2_OK;
    }
    const int code = ErrorOfLastError(GetLastError());
    if (code == FX2_ERROR_GONE) {
        opened->gone = true;
    }
    return reasons.Fail(code, what() + " failed: " +
                                  (code == FX2_ERROR_REFUSED ? std::string("the board refused it")
                                                             : fx2_strerror(code)));
}

// "port A" for port 0.
inline std::string PortName(unsigned port) {
    return std::string("port ") + static_cast<char>('A' + port);
}

// Reads of ports as the library takes them. The board's code computes a value from what its
// reply buffer holds, the previous request's bytes where the board sent fewer: a caller of the
// library gets no value made that way, and a short reply is a failure, said as one.
class WholeReads {
public:
    // The port's value, or -1 with the last error set.
    std::int32_t Read(UsbBoard& usb, unsigned port) {
        const std::int32_t read = usb.ReadPort(static_cast<std::uint8_t>(port));
        if (read >= 0 && usb.bytesReturned < sizeof usb.reply) {
            shortReply_ = usb.bytesReturned;
            SetLastError(ERROR_IO_DEVICE);
            return -1;
        }
        return read;
    }

    // code, as OnOpenBoard returned it after requests that made the reads; what failed is named
    // by what when it was a short reply.
    int Outcome(CallReasons& reasons, int code, const std::string& what) const {
        if (!shortReply_) {
            return code;
        }
        return reasons.Fail(
            code, what + " failed: the board answered with " + std::to_string(*shortReply_) +
                      " of the " + std::to_string(sizeof(UsbBoard::reply)) + " bytes of its reply");
    }

private:
    std::optional<DWORD> shortReply_;
};

// Reads each of ports once, in order, with the board to itself; onRead(port, value) has each
// value as soon as its read has returned.
template <typename OnRead>
int ReadPorts(CallReasons& reasons, fx2_board* token, std::span<const unsigned> ports,
              OnRead onRead) {
    std::string step = "reading " + PortName(ports.front());
    WholeReads reads;
    const int code = OnOpenBoard(
        reasons, token, [&] { return step; },
        [&](UsbBoard& usb) {
            for (const unsigned port : ports) {
                step = "reading " + PortName(port);
                const std::int32_t read = reads.Read(usb, port);
                if (read < 0) {
                    return -1;
                }
                onRead(port, static_cast<unsigned>(read));
            }
            return 0;
        });
    return reads.Outcome(reasons, code, step);
}

}  // namespace fx2lib
