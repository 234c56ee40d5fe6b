// The chip's USB engine registers and bits that the simulated chip plays, from the chip family's
// public register map (the firmware's own definitions are in firmware/fx2_registers.h).
#pragma once

namespace usb_engine {

inline constexpr unsigned kCpucs = 0xE600;
inline constexpr unsigned kIfconfig = 0xE601;
inline constexpr unsigned kUsbIrq = 0xE65D;
inline constexpr unsigned kEpIrq = 0xE65F;
inline constexpr unsigned kPortACfg = 0xE670;
inline constexpr unsigned kUsbCs = 0xE680;
inline constexpr unsigned kEp0Bch = 0xE68A;
inline constexpr unsigned kEp0Bcl = 0xE68B;
inline constexpr unsigned kEp0Cs = 0xE6A0;
inline constexpr unsigned kSudPtrCtl = 0xE6B5;
inline constexpr unsigned kSetupData = 0xE6B8;
inline constexpr unsigned kEp0Buffer = 0xE740;
inline constexpr unsigned kEp0BufferSize = 64;
// The last of the engine's registers.
inline constexpr unsigned kRegistersEnd = 0xE800;

inline constexpr unsigned kSudav = 0x01;   // USBIRQ: a SETUP packet is in SETUPDAT
inline constexpr unsigned kUres = 0x10;    // USBIRQ: a bus reset
inline constexpr unsigned kHsnak = 0x80;   // EP0CS: write 1 to end the status stage
inline constexpr unsigned kStall = 0x01;   // EP0CS
inline constexpr unsigned kDiscon = 0x08;  // USBCS: off the bus
inline constexpr unsigned kRenum = 0x02;   // USBCS: endpoint 0 is the firmware's

}  // namespace usb_engine
