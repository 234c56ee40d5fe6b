#include "emulator/chip/request_judge.h"

#include <algorithm>

#include "emulator/chip/usb_engine_registers.h"
#include "text/hex_format.h"

using namespace usb_engine;

namespace {

std::string Byte(unsigned value) { return FormatHex(value, 2); }

// The USB interrupt's handler returned: with USBINT still set and no request to take, the chip
// enters the handler again at once, and then for ever.
void JudgeReturn(const EngineEvent& event, std::vector<std::string>& broken) {
    if (event.value == 2) {
        broken.push_back(BrokenRule(
            UsbRule::UsbInterrupt,
            "the handler returned with USBINT (EXIF bit 4) still set and no request pending: "
            "the chip enters it again at once"));
    }
}

// What the request's writes have done so far, as the engine sees them in order.
class Judge {
public:
    explicit Judge(const SetupPacket& setup)
        : setup_(setup),
          hasInStage_(setup.ToHost() && setup.length > 0),
          hasOutStage_(!setup.ToHost() && setup.length > 0) {}

    void Take(const EngineEvent& event) {
        switch (event.kind) {
            case EngineEventKind::Write:
                if (event.address == kEp0Bch) {
                    CountHigh(event.value);
                } else if (event.address == kSudPtrL) {
                    ArmByPointer();
                } else if (event.address == kEp0Bcl && hasOutStage_) {
                    outArmed_ = true;
                } else if (event.address == kEp0Bcl) {
                    Arm(event);
                } else if (event.address == kEp0Cs && (event.value & (kHsnak | kStall)) != 0) {
                    End(event.value);
                }
                break;
            case EngineEventKind::OutDataIn:
                outReadSinceData_ = false;
                break;
            case EngineEventKind::Int2Entry:
                break;
            case EngineEventKind::Int2Return:
                JudgeReturn(event, verdict_.broken);
                break;
            case EngineEventKind::BufferRead:
                if (event.value != 0) {
                    Break(UsbRule::OutStage,
                          "EP0BUF read before the data came (EP0CS's BUSY still set): it holds "
                          "what was there before");
                } else {
                    outReadSinceData_ = true;
                }
                break;
        }
    }

    RequestVerdict Finish() {
        const bool answered = verdict_.ended && !verdict_.stalled;
        if (answered && hasInStage_ && !armed_) {
            Break(UsbRule::InStage,
                  "the request ended without its IN stage armed: the host waits for it");
        }
        if (answered && hasOutStage_ && !outArmed_) {
            Break(UsbRule::OutStage,
                  "the request ended without EP0 armed for its data stage: the chip NAKs the "
                  "host's data until EP0BCL is written, and the host times out");
        } else if (answered && hasOutStage_ && !outReadSinceData_) {
            Break(UsbRule::OutStage,
                  "HSNAK cleared before the data stage's bytes were read from EP0BUF: the host "
                  "takes them as handled");
        }
        return std::move(verdict_);
    }

private:
    void CountHigh(std::uint8_t value) {
        if (armed_) {
            Break(UsbRule::ByteCountOrder, "EP0BCH written after EP0BCL had armed the IN stage");
        }
        countHighWritten_ = true;
        countHigh_ = value;
    }

    void Arm(const EngineEvent& write) {
        const unsigned count = countHigh_ << 8 | write.value;
        const std::string counted = std::to_string(count) + " bytes armed";
        if (!countHighWritten_) {
            Break(UsbRule::ByteCountOrder, "EP0BCL written before EP0BCH");
        } else if (armed_) {
            Break(UsbRule::InStage, counted + " a second time in one request");
        } else if (!hasInStage_) {
            Break(UsbRule::NoDataStage, counted + " for a request without a data stage");
        } else if (count > kEp0BufferSize || count > setup_.length) {
            Break(UsbRule::InStage,
                  counted + " for a request of wLength " + std::to_string(setup_.length));
        } else if (count == kEp0BufferSize && setup_.length > kEp0BufferSize) {
            Break(UsbRule::InStage,
                  "a full 64-byte packet for a request of wLength " +
                      std::to_string(setup_.length) +
                      " and no zero-length packet after it: the host waits for more");
        } else if (write.armed.size() >= count) {
            verdict_.data.assign(write.armed.begin(), write.armed.begin() + count);
        }
        armed_ = true;
    }

    // The core sends the descriptor SUDPTR points at; which bytes, SimulatedChip reads once the
    // run has stopped.
    void ArmByPointer() {
        if (armed_) {
            Break(UsbRule::InStage, "the IN stage armed a second time in one request (SUDPTRL)");
        } else if (!hasInStage_) {
            Break(UsbRule::SetupDataPointer,
                  "SUDPTRL written for a request without an IN stage: the core sends a data "
                  "stage the host did not ask for");
        }
        armed_ = true;
        verdict_.byPointer = true;
    }

    // A write of EP0CS that sets HSNAK or STALL; the run stops at the first.
    void End(std::uint8_t value) {
        if (value != kHsnak && value != (kHsnak | kStall)) {
            Break(UsbRule::RequestEnd, "EP0CS written " + Byte(value) + "; a request ends with " +
                                           Byte(kHsnak) + " (HSNAK) or " + Byte(kHsnak | kStall) +
                                           " (HSNAK|STALL)");
        } else {
            verdict_.stalled = (value & kStall) != 0;
        }
        verdict_.ended = true;
    }

    void Break(UsbRule rule, const std::string& what) {
        verdict_.broken.push_back(BrokenRule(rule, what));
    }

    const SetupPacket setup_;
    const bool hasInStage_;
    const bool hasOutStage_;  // data from the host to the board
    bool outArmed_ = false;
    bool outReadSinceData_ = false;
    bool countHighWritten_ = false;
    unsigned countHigh_ = 0;
    bool armed_ = false;
    RequestVerdict verdict_;
};

}  // namespace

std::string BrokenRule(UsbRule rule, const std::string& what) {
    return std::string(RuleName(rule)) + ": " + what +
           (IsConvention(rule) ? " (a convention of this project's, stricter than the chip)" : "");
}

std::vector<std::string> JudgeTail(std::span<const EngineEvent> events) {
    std::vector<std::string> broken;
    const std::string after =
        " after the last request had ended, when the next SETUP packet may have come: ";
    for (const EngineEvent& write : events) {
        if (write.kind == EngineEventKind::Int2Return) {
            JudgeReturn(write, broken);
        }
        if (write.kind != EngineEventKind::Write) {
            continue;
        }
        if (write.address == kUsbIrq && (write.value & kSudav) != 0) {
            broken.push_back(BrokenRule(UsbRule::SetupWhileSudav,
                                        "SUDAV cleared" + after + "that packet is never answered"));
        } else if (write.address == kEp0Bcl || write.address == kSudPtrL) {
            broken.push_back(BrokenRule(
                UsbRule::InStage, std::string(write.address == kEp0Bcl ? "EP0BCL" : "SUDPTRL") +
                                      " written" + after + "its IN stage goes out armed"));
        } else if (write.address == kEp0Cs && (write.value & (kHsnak | kStall)) != 0) {
            broken.push_back(
                BrokenRule(UsbRule::RequestEnd, "EP0CS written again (" + Byte(write.value) + ")" +
                                                    after + "it is ended before it is answered"));
        }
    }
    return broken;
}

std::vector<std::string> JudgeStartUp(std::span<const EngineEvent> events) {
    std::vector<std::string> broken;
    for (const EngineEvent& event : events) {
        if (event.kind == EngineEventKind::Int2Return) {
            JudgeReturn(event, broken);
        }
        const bool answers = event.kind == EngineEventKind::Write &&
                             ((event.address == kEp0Cs && (event.value & (kHsnak | kStall)) != 0) ||
                              event.address == kEp0Bcl || event.address == kSudPtrL);
        if (answers) {
            const char* written = event.address == kEp0Cs    ? "EP0CS"
                                  : event.address == kEp0Bcl ? "EP0BCL"
                                                             : "SUDPTRL";
            broken.push_back(BrokenRule(UsbRule::RequestEnd,
                                        "endpoint 0 answered (" + std::string(written) +
                                            " written) before the host sent a request: what "
                                            "stood in SETUPDAT was the loader's"));
        }
    }
    return broken;
}

RequestVerdict JudgeRequest(const SetupPacket& setup, std::span<const EngineEvent> events) {
    Judge judge(setup);
    for (const EngineEvent& event : events) {
        judge.Take(event);
    }
    return judge.Finish();
}
