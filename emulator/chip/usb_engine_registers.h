// The chip's USB engine registers and bits that the simulated chip plays, from the chip family's
// public register map (the firmware's own definitions are in firmware/fx2_registers.h).
#pragma once

namespace usb_engine {

inline constexpr unsigned kCpucs = 0xE600;
inline constexpr unsigned kIfconfig = 0xE601;
inline constexpr unsigned kUsbIe = 0xE65C;
inline constexpr unsigned kUsbIrq = 0xE65D;
inline constexpr unsigned kEpIe = 0xE65E;
inline constexpr unsigned kInt2Ivec = 0xE666;
inline constexpr unsigned kIntSetup = 0xE668;
inline constexpr unsigned kEpIrq = 0xE65F;
inline constexpr unsigned kPortACfg = 0xE670;
inline constexpr unsigned kUsbCs = 0xE680;
inline constexpr unsigned kEp0Bch = 0xE68A;
inline constexpr unsigned kEp0Bcl = 0xE68B;
inline constexpr unsigned kEp0Cs = 0xE6A0;
inline constexpr unsigned kSudPtrH = 0xE6B3;
inline constexpr unsigned kSudPtrL = 0xE6B4;
inline constexpr unsigned kSudPtrCtl = 0xE6B5;
inline constexpr unsigned kSetupData = 0xE6B8;
inline constexpr unsigned kEp0Buffer = 0xE740;
inline constexpr unsigned kEp0BufferSize = 64;
// The last of the engine's registers.
inline constexpr unsigned kRegistersEnd = 0xE800;

inline constexpr unsigned kSudav = 0x01;    // USBIRQ: a SETUP packet is in SETUPDAT
inline constexpr unsigned kSof = 0x02;      // USBIRQ: a start of (micro)frame
inline constexpr unsigned kSutok = 0x04;    // USBIRQ: a SETUP token came
inline constexpr unsigned kSusp = 0x08;     // USBIRQ: the host suspended the bus
inline constexpr unsigned kHsGrant = 0x20;  // USBIRQ: the host granted high speed
inline constexpr unsigned kEp0Ack = 0x40;   // USBIRQ: the status stage was acknowledged
inline constexpr unsigned kEp0In = 0x01;    // EPIRQ: EP0's IN data has gone
inline constexpr unsigned kEp0Out = 0x02;   // EPIRQ: EP0's OUT data has come
inline constexpr unsigned kAv2En = 0x08;    // INTSETUP: INT2 enters through the autovector
inline constexpr unsigned kSdpAuto = 0x01;  // SUDPTRCTL: the core sends from SUDPTR by itself
// The 8051's SFRs the USB interrupt involves.
inline constexpr unsigned kSfrIe = 0xA8;       // bit 7: EA
inline constexpr unsigned kSfrExif = 0x91;     // bit 4: USBINT, INT2's request
inline constexpr unsigned kSfrInt2Clr = 0xA1;  // any write clears USBINT
inline constexpr unsigned kSfrEie = 0xE8;      // bit 0: EUSB
inline constexpr unsigned kSfrSp = 0x81;
inline constexpr unsigned kExifUsbInt = 0x10;
inline constexpr unsigned kInt2Vector = 0x43;
inline constexpr unsigned kUres = 0x10;    // USBIRQ: a bus reset
inline constexpr unsigned kHsnak = 0x80;   // EP0CS: write 1 to end the status stage
inline constexpr unsigned kStall = 0x01;   // EP0CS
inline constexpr unsigned kDiscon = 0x08;  // USBCS: off the bus
inline constexpr unsigned kRenum = 0x02;   // USBCS: endpoint 0 is the firmware's

}  // namespace usb_engine
