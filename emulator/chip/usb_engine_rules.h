// The rules of the chip's USB engine that the simulated chip enforces on a firmware, from the
// chip family's register documentation: the one statement of them. Each rule says what the
// register does, what the simulated chip does about it, and the firmware fault it catches; a
// broken rule fails the request and is reported by the rule's name. tests/firmware/mutants/ holds
// a firmware fault for each rule and shows the firmware tests catch it.
//
// A rule models what the chip does, so that a firmware it fails would misbehave on a real board,
// except the few marked as conventions: stricter than the chip, they hold this project's firmware
// to a habit that matters on the chip only in a case it does not meet (their reports say so).
#pragma once

#include <string_view>

#include "emulator/chip/chip_rule.h"

enum class UsbRule {
    WriteOneToClear,
    SetupWhileSudav,
    RequestEnd,
    ByteCountOrder,
    InStage,
    NoDataStage,
    OutStage,
    StallClears,
    BusReset,
    AfterLoad,
    Renumeration,
    HandOver,
    DisconnectPulse,
    StaleFlags,
    SmallRam,
    UsbInterrupt,
    SetupDataPointer,
};

using UsbRuleText = ChipRuleText<UsbRule>;

inline constexpr UsbRuleText kUsbRules[] = {
    {UsbRule::WriteOneToClear, "write-1-to-clear", false, "USBIRQ, EPIRQ",
     "a bit clears when 1 is written to it; a bit written 0 stays",
     "keeps each register's true value and puts it back after every write",
     "USBIRQ &= ~SUDAV: it writes 0 to SUDAV, which stays set, and 1 to every other flag it "
     "read as set, which it clears (caught by setup-while-sudav)"},
    {UsbRule::SetupWhileSudav, "setup-while-sudav", false, "USBIRQ.SUDAV",
     "a SETUP packet raises SUDAV; the next one may come as soon as a request's status stage is "
     "over, so the firmware clears SUDAV before it ends the request",
     "sends the next SETUP packet as soon as a request ends (the end stops the run, and the next "
     "run starts with the packet in place); checks SUDAV when each packet comes, and that the "
     "firmware does not clear it after the end",
     "SUDAV never cleared, cleared by a read-modify-write, or cleared only after the answer: the "
     "same request is answered twice, or the next one is lost"},
    {UsbRule::RequestEnd, "request-end", false, "EP0CS",
     "a request ends with a write of HSNAK, or of HSNAK|STALL for a stall; the next SETUP packet "
     "may come at once, so a later write acts on it; a write of neither changes nothing",
     "ends the request at the first write that sets HSNAK or STALL; judges any other such write "
     "as one on the next request; takes no notice of a write of 0",
     "a stall written as STALL alone (the status stage never ends, the host times out); EP0CS "
     "written again after the end (the next request ends unanswered)"},
    {UsbRule::ByteCountOrder, "byte-count-order", true, "EP0BCH, EP0BCL",
     "writing EP0BCL arms the IN stage with EP0BCH:EP0BCL bytes, so EP0BCH comes first; the "
     "order matters only while EP0BCH holds something other than 0, which it does only after a "
     "long reply through the setup data pointer (a convention, stricter than the chip)",
     "takes the count when EP0BCL is written; EP0BCL before EP0BCH in a request is an error",
     "EP0BCL written before EP0BCH: the transfer goes out with the high byte left from before"},
    {UsbRule::InStage, "in-stage", false, "EP0BCL, EP0BUF",
     "the armed IN stage sends that many bytes of EP0BUF, at most 64 and at most wLength, once "
     "a request; a full 64-byte packet when the host asked for more needs a zero-length packet",
     "sends the EP0BUF bytes as they are when EP0BCL is written; checks the count against the "
     "request",
     "a reply longer than wLength, no data for an IN request, a full packet with nothing after "
     "it, an IN stage armed after the end (it goes out as the next request's)"},
    {UsbRule::NoDataStage, "no-data-stage", true, "EP0BCL",
     "a request without a data stage needs no arming; what the chip does with an IN stage armed "
     "then is not documented (it may go out as the next request's data): this firmware never "
     "arms one (a convention, stricter than the chip)",
     "fails a request whose firmware writes EP0BCL when wLength is 0",
     "an IN stage armed for a request without a data stage"},
    {UsbRule::OutStage, "out-stage", false, "EP0BCL, EP0CS.BUSY, EP0BUF, EP0CS.HSNAK",
     "the chip NAKs a data stage to the board until the firmware arms EP0 with a write of "
     "EP0BCL; the bytes are in EP0BUF, and their count in EP0BCL, once BUSY clears; the firmware "
     "clears HSNAK only once it has read them",
     "arming sets BUSY; the data comes in at the firmware's next read of EP0CS, which clears "
     "BUSY; checks EP0BUF is not read before that, and HSNAK not cleared before it is read",
     "EP0 never armed (the host times out), EP0BUF read without waiting for BUSY (old bytes), "
     "HSNAK cleared before the bytes were read"},
    {UsbRule::StallClears, "stall-clears", false, "EP0CS.STALL",
     "a stall lasts until the next SETUP packet, which clears it and sets HSNAK",
     "clears STALL and sets HSNAK with each SETUP packet",
     "none of its own: a firmware that clears the stall itself (EP0CS = 0) does no harm on the "
     "chip, and none here (a harmless mutant shows it)"},
    {UsbRule::BusReset, "bus-reset", false, "USBIRQ.URES",
     "a bus reset raises URES; the host then enumerates the board again",
     "raises URES on demand and lets the firmware run until it clears it",
     "a configuration kept over a bus reset (caught by the firmware tests' requests)"},
    {UsbRule::AfterLoad, "after-load", false, "USB and port registers",
     "a load resets only the CPU: the registers hold what the loader and any firmware before "
     "left there",
     "starts with the loader's last SETUP, SUDAV and other flags raised, alternate port "
     "functions on, IFCONFIG as a GPIF firmware leaves it (EE: GSTATE set), SUDPTRCTL "
     "cleared, stale bytes in EP0BUF",
     "a firmware that relies on reset values (caught by the firmware tests' register checks)"},
    {UsbRule::Renumeration, "renumeration", false, "USBCS.RENUM, USBCS.DISCON",
     "the standard requests reach the firmware only once RENUM is set (with it clear the core "
     "answers them, and hands the vendor requests on: a second-stage loader's way); the host "
     "sees the firmware's own descriptors only after a disconnect",
     "refuses to hand a standard request to a firmware that has not set RENUM and pulsed DISCON, "
     "and any request while DISCON is set",
     "RENUM never set, or no DISCON pulse: the host keeps talking to the chip's core"},
    {UsbRule::HandOver, "hand-over", false, "USBCS.DISCON after CPUCS",
     "the loader's last request, the write of 0 to CPUCS, lets the CPU run before its status "
     "stage: a board that leaves the bus before that stage fails the write, and the loader with "
     "it",
     "bounds the time from reset to the first write that sets DISCON from below (chip_time.h) "
     "and wants 2 ms; the blank chip runs the image that long before it completes the write, "
     "and fails the write if the firmware has left the bus",
     "a disconnect at once after reset: `fxload ... && fx2-control` stops at fxload's error"},
    {UsbRule::DisconnectPulse, "disconnect-pulse", false, "USBCS.DISCON",
     "the host sees the board leave only if it stays off the bus long enough: at least 10 ms",
     "counts the cycles between the writes that set and release DISCON and bounds their time on "
     "the chip from below (chip_time.h), at the CPU clock of CPUCS",
     "a disconnect pulse too short: the host never sees the board go, and keeps the loader's "
     "descriptors"},
    {UsbRule::StaleFlags, "stale-flags", false, "USBIRQ, EPIRQ at reconnect",
     "every flag pending when DISCON is released dates from before, from the loader",
     "checks both registers are clear when the firmware reconnects",
     "flags not cleared before reconnecting: the loader's SUDAV is taken for a new request"},
    {UsbRule::UsbInterrupt, "usb-interrupt", false, "EXIF.USBINT, INTSETUP.AV2EN, USBIE, EPIE",
     "a request enabled in USBIE or EPIE asserts the USB interrupt (INT2): USBINT, EXIF bit 4, "
     "set when the core raises it, when the firmware enables it pending, and when the firmware "
     "clears one while another waits; the chip enters 0x0043, under AV2EN with INT2IVEC in the "
     "jump's low byte; the handler clears USBINT itself (by writing 0 to it, or any value to "
     "INT2CLR), before the request's own flag",
     "decides the interrupt wherever it may change (the flags, the enables, EXIF, INT2CLR, EA, "
     "EUSB, the handler's RETI) and enters it as the chip does; fails a handler that returns "
     "with USBINT still set and nothing pending, and a run that enters it past 48 times",
     "USBINT never cleared: the chip enters the handler again at once, for ever; the autovector "
     "left off: every source reaches the first entry of the table (caught by the rules of what "
     "that handler then does)"},
    {UsbRule::SetupDataPointer, "setup-data-pointer", false, "SUDPTRH, SUDPTRL, SUDPTRCTL",
     "writing SUDPTRL makes the core send the descriptor at SUDPTRH:SUDPTRL as the IN stage, in "
     "packets of 64, as long as the descriptor says (SDPAUTO: bLength, or wTotalLength for a "
     "configuration) and at most wLength; the address is even and in on-chip RAM",
     "sends those bytes as the request's data stage when the request ends; treats the write as "
     "the IN stage's arming (once, for a request with one)",
     "an odd or out-of-RAM pointer, a pointer written for a request without an IN stage, "
     "SDPAUTO clear (a mode the simulated chip does not model)"},
    {UsbRule::SmallRam, "small-ram", false, "RAM 0x2000 to 0xDFFF",
     "the 8 KB parts with the same IDs have no RAM there",
     "fills it with a pattern at the start; SimulatedChip::KeptToSmallRam tells whether the "
     "firmware wrote there",
     "data or the state block placed above 0x1FFF"},
};

constexpr bool IsConvention(UsbRule rule) { return RuleText(kUsbRules, rule).convention; }

constexpr std::string_view RuleName(UsbRule rule) { return RuleText(kUsbRules, rule).name; }
