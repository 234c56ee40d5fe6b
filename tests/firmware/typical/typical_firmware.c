/* A firmware written as most firmware for this chip is, not as ours: the USB interrupt reaches a
 * handler of its own for each source through INT2's autovector (typical_autovectors.c), the
 * SETUP packet's handler only raises a flag, the main loop answers the request, and descriptors
 * go out through the setup data pointer, which the core sends from RAM itself. It renumerates
 * with descriptors and strings of its own, under the IDs the build gives it (TYPICAL_VENDOR_ID,
 * TYPICAL_PRODUCT_ID), times its waits with timer 0's interrupt, and with TYPICAL_LEAVES_AT_ONCE
 * it leaves the bus the moment it starts, as many firmwares do, before the loader's last write
 * has had its status stage.
 * For the tests only: never installed. */
#include "fx2_registers.h"
#include "typical_autovectors.h"

#define USBIRQ_SUSP 0x08

/* Timer 0, which times the firmware's waits: a tick a millisecond. */
__sfr __at(0x89) TMOD;
__sfr __at(0x8A) TL0;
__sfr __at(0x8C) TH0;
__sfr __at(0x8E) CKCON;
__sbit __at(0x8C) TR0;
__sbit __at(0xA9) ET0;
#define TMOD_T0_16_BIT 0x01
#define CKCON_T0M 0x08 /* timer 0 counts CLKOUT/4, not CLKOUT/12 */
/* A millisecond of CLKOUT/4 at the 12 MHz a loader leaves the CPU at. */
#define TICK_COUNTS 3000
#define TICK_RELOAD (0x10000 - TICK_COUNTS)

#define GET_STATUS 0
#define GET_DESCRIPTOR 6
#define GET_CONFIGURATION 8
#define SET_CONFIGURATION 9
#define GET_INTERFACE 10
#define SET_INTERFACE 11

#define LOW(word) ((word)&0xFF)
#define HIGH(word) ((word) >> 8)

/* The core sends a descriptor only from an even address: each stands at one of its own. Laid
 * out a field or a character to a column, which the formatter would undo. */
/* clang-format off */
__code __at(0x1600) const uint8_t device_descriptor[18] = {
    18, 1, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 64,
    LOW(TYPICAL_VENDOR_ID), HIGH(TYPICAL_VENDOR_ID), LOW(TYPICAL_PRODUCT_ID),
    HIGH(TYPICAL_PRODUCT_ID), 0x07, 0x01, 1, 2, 0, 1}; /* release 1.07, in BCD as the kernel's gadget layer wants it */
/* One configuration: a vendor interface with a bulk endpoint each way, at high speed. */
__code __at(0x1620) const uint8_t configuration_descriptor[32] = {
    9, 2, 32, 0, 1, 1, 0, 0x80, 50,       /* bus-powered, 100 mA */
    9, 4, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0,   /* interface 0 */
    7, 5, 0x02, 2, 0x00, 0x02, 0,         /* EP2 OUT, 512 bytes */
    7, 5, 0x86, 2, 0x00, 0x02, 0};        /* EP6 IN */
__code __at(0x1640) const uint8_t languages[4] = {4, 3, 0x09, 0x04};
__code __at(0x1644) const uint8_t manufacturer[16] = {
    16, 3, 'T', 0, 'y', 0, 'p', 0, 'i', 0, 'c', 0, 'a', 0, 'l', 0};
__code __at(0x1660) const uint8_t product[32] = {
    32, 3, 'S', 0, 'U', 0, 'D', 0, 'P', 0, 'T', 0, 'R', 0, ' ', 0,
    'f', 0, 'i', 0, 'r', 0, 'm', 0, 'w', 0, 'a', 0, 'r', 0, 'e', 0};
/* clang-format on */

static volatile __bit got_setup;
static volatile uint8_t ticks;
static uint8_t configuration;

void timer0_isr(void) __interrupt(1) {
    TH0 = HIGH(TICK_RELOAD);
    TL0 = LOW(TICK_RELOAD);
    ++ticks;
}

static void wait_milliseconds(uint8_t count) {
    uint8_t start = ticks;
    while ((uint8_t)(ticks - start) < count) {
    }
}

void sudav_isr(void) __interrupt {
    got_setup = 1;
    EXIF &= ~EXIF_USBINT;
    USBIRQ = USBIRQ_SUDAV;
}

void ures_isr(void) __interrupt {
    configuration = 0;
    EXIF &= ~EXIF_USBINT;
    USBIRQ = USBIRQ_URES;
}

void susp_isr(void) __interrupt {
    EXIF &= ~EXIF_USBINT;
    USBIRQ = USBIRQ_SUSP;
}

static void point_at(const uint8_t __code* descriptor) {
    SUDPTRH = (uint8_t)((uint16_t)descriptor >> 8);
    SUDPTRL = (uint8_t)(uint16_t)descriptor;
}

/* EP0BUF's first bytes, as many as the host asked for at most. */
static void send(uint8_t count) {
    EP0BCH = 0;
    EP0BCL = SETUPDAT[7] == 0 && SETUPDAT[6] < count ? SETUPDAT[6] : count;
}

/* Whether the request was answered; otherwise it is stalled. It knows standard requests only. */
static __bit answer_setup(void) {
    if ((SETUPDAT[0] & 0x60) != 0) {
        return 0;
    }
    switch (SETUPDAT[1]) {
        case GET_DESCRIPTOR:
            switch (SETUPDAT[3]) {
                case 1:
                    point_at(device_descriptor);
                    return 1;
                case 2:
                    point_at(configuration_descriptor);
                    return 1;
                case 3:
                    if (SETUPDAT[2] == 0) {
                        point_at(languages);
                    } else if (SETUPDAT[2] == 1) {
                        point_at(manufacturer);
                    } else if (SETUPDAT[2] == 2) {
                        point_at(product);
                    } else {
                        return 0;
                    }
                    return 1;
            }
            return 0;
        case GET_STATUS:
            EP0BUF[0] = 0;
            EP0BUF[1] = 0;
            send(2);
            return 1;
        case SET_CONFIGURATION:
            if (SETUPDAT[2] > 1) {
                return 0;
            }
            configuration = SETUPDAT[2];
            return 1;
        case GET_CONFIGURATION:
            EP0BUF[0] = configuration;
            send(1);
            return 1;
        case SET_INTERFACE:
            return configuration != 0 && SETUPDAT[2] == 0;
        case GET_INTERFACE:
            EP0BUF[0] = 0;
            send(1);
            return 1;
    }
    return 0;
}

void main(void) {
    CKCON |= CKCON_T0M;
    TMOD = TMOD_T0_16_BIT;
    TH0 = HIGH(TICK_RELOAD);
    TL0 = LOW(TICK_RELOAD);
    ET0 = 1;
    TR0 = 1;
    SUDPTRCTL = SUDPTRCTL_SDPAUTO;
    USBIRQ = IRQ_ALL;
    EPIRQ = IRQ_ALL;
    EXIF &= ~EXIF_USBINT;
    INTSETUP = INTSETUP_AV2EN;
    USBIE = USBIRQ_SUDAV | USBIRQ_URES | USBIRQ_SUSP;
    EIE |= EIE_EUSB;
    IE |= IE_EA;
#ifndef TYPICAL_LEAVES_AT_ONCE
    /* The loader's write that let the CPU run still has its status stage to go. */
    wait_milliseconds(10);
#endif
    USBCS |= USBCS_DISCON | USBCS_RENUM;
    wait_milliseconds(100);
    USBIRQ = IRQ_ALL;
    EPIRQ = IRQ_ALL;
    USBCS &= ~USBCS_DISCON;
    for (;;) {
        if (got_setup) {
            got_setup = 0;
            EP0CS |= answer_setup() ? EP0CS_HSNAK : EP0CS_HSNAK | EP0CS_STALL;
        }
    }
}
