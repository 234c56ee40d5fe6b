/* The registers of the FX2-class chip that this firmware uses, from the chip's public register
 * map. Special function registers are reached directly; the USB core's registers live in
 * external data memory. */
#ifndef FX2_CONTROL_FX2_REGISTERS_H
#define FX2_CONTROL_FX2_REGISTERS_H

#include <stdint.h>

/* Port data: what the port drives where its outputs are enabled, and what its pins show. */
__sfr __at(0x80) IOA;
__sfr __at(0x90) IOB;
__sfr __at(0xA0) IOC;
__sfr __at(0xB0) IOD;
__sfr __at(0xB1) IOE;
/* Output enables, one bit a pin: 1 drives the pin. */
__sfr __at(0xB2) OEA;
__sfr __at(0xB3) OEB;
__sfr __at(0xB4) OEC;
__sfr __at(0xB5) OED;
__sfr __at(0xB6) OEE;
/* This core takes the high address byte of MOVX @Ri from here; sdcc's start-up code needs it
 * under this name. */
__sfr __at(0x92) _XPAGE;
/* The 8051's extended interrupts: EXIF holds the USB interrupt's request (USBINT, INT2), which
 * the firmware clears itself; EIE enables it (EUSB). */
__sfr __at(0x91) EXIF;
#define EXIF_USBINT 0x10
__sfr __at(0xE8) EIE;
#define EIE_EUSB 0x01
__sfr __at(0xA8) IE;
#define IE_EA 0x80

#define XREG(address) (*(volatile __xdata uint8_t*)(address))

#define CPUCS XREG(0xE600)
#define CPUCS_CLKSPD_SHIFT 3
#define CPUCS_CLKSPD_MASK 0x18

/* Written outright: a firmware before this one may have left GSTATE (bit 2) set, which on the
 * 100- and 128-pin parts gives PE0-2 to the GPIF's state instead of the port latch. 0x80 is the
 * chip's reset value: ports, the internal 30 MHz interface clock, not driven out, no GSTATE. */
#define IFCONFIG XREG(0xE601)
#define IFCONFIG_PORTS 0x80

/* Alternate functions of ports A, C and E: 0 makes every pin plain I/O. */
#define PORTACFG XREG(0xE670)
#define PORTCCFG XREG(0xE671)
#define PORTECFG XREG(0xE672)

/* Interrupt requests of the USB core and of the endpoints. Their bits clear by writing 1; a bit
 * written 0 stays, so they are written outright, never read-modified-written. */
#define USBIRQ XREG(0xE65D)
#define USBIRQ_SUDAV 0x01 /* a SETUP packet is in SETUPDAT */
#define USBIRQ_URES 0x10  /* the host reset the bus */
#define EPIRQ XREG(0xE65F)
/* Which of those raise the USB interrupt (INT2): the same bits. */
#define USBIE XREG(0xE65C)
#define EPIE XREG(0xE65E)
/* AV2EN: the chip puts the offset of the USB interrupt's source (INT2IVEC) into the jump at
 * 0x0043, so that each source has its own entry in a table on a page of its own. */
#define INTSETUP XREG(0xE668)
#define INTSETUP_AV2EN 0x08
#define IRQ_ALL 0xFF

#define USBCS XREG(0xE680)
#define USBCS_DISCON 0x08
#define USBCS_RENUM 0x02 /* endpoint-0 requests go to the firmware, not the core */

/* The IN stage's byte count: the high byte first, since writing the low byte arms the transfer.
 * For a data stage to the board, any write of EP0BCL arms EP0, and it then holds the count
 * received. */
#define EP0BCH XREG(0xE68A)
#define EP0BCL XREG(0xE68B)

#define EP0CS XREG(0xE6A0)
#define EP0CS_HSNAK 0x80 /* write 1 to end the status stage */
#define EP0CS_STALL 0x01 /* only together with HSNAK: a stall in the data or status stage */
#define EP0CS_BUSY 0x02  /* an armed data stage to the board has not come in yet */

/* SDPAUTO: the setup data pointer takes its length from the descriptor it points at. This
 * firmware answers through EP0BUF, but sets the register rather than trust what a firmware
 * loaded before it left there. */
#define SUDPTRCTL XREG(0xE6B5)
#define SUDPTRCTL_SDPAUTO 0x01

/* The setup data pointer: writing SUDPTRL makes the core send the descriptor there itself. */
#define SUDPTRH XREG(0xE6B3)
#define SUDPTRL XREG(0xE6B4)

/* The I2C controller. A write of I2CS sets START (the next write of I2DAT sends a START and the
 * address), STOP (sent after the byte under way) or LASTRD (the byte a read of I2DAT starts is
 * the last, the controller does not acknowledge it); the other bits are the controller's. DONE
 * says the byte is through (with its acknowledge in ACK) and clears when I2DAT is read or
 * written; a read of I2DAT starts the next byte of a read. ID1:ID0 tell what the boot ROM found
 * at power-up. */
#define I2CS XREG(0xE678)
#define I2CS_START 0x80
#define I2CS_STOP 0x40
#define I2CS_LASTRD 0x20
#define I2CS_ID_MASK 0x18
#define I2CS_ID_SHIFT 3
#define I2CS_BERR 0x04
#define I2CS_ACK 0x02
#define I2CS_DONE 0x01
#define I2DAT XREG(0xE679)

#define SETUPDAT ((volatile __xdata uint8_t*)0xE6B8)
#define EP0BUF ((volatile __xdata uint8_t*)0xE740)
#define EP0BUF_SIZE 64

#endif
