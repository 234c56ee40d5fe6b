/* Placed at the start of a page by the build (its code area, USB_AUTOVECTORS): the chip keeps
 * the jump's high byte and replaces the low byte with the source's offset. */
#pragma codeseg USB_AUTOVECTORS
#include "usb_autovectors.h"

#include "fx2_registers.h"
#include "setup_requests.h"

static void setup_data_available(void) __interrupt;
static void bus_reset(void) __interrupt;
static void not_enabled(void) __interrupt;

/* First in the file, so first in its area: in the order of INT2IVEC, SUDAV 0x00 to the
 * endpoints' 0x3C; only SUDAV and URES are enabled. The assembly is one instruction a line,
 * which the formatter would join. */
/* clang-format off */
void usb_autovectors(void) __interrupt(8) __naked {
    __asm
    ljmp _setup_data_available ; 0x00 SUDAV
    nop
    ljmp _not_enabled          ; 0x04 SOF
    nop
    ljmp _not_enabled          ; 0x08 SUTOK
    nop
    ljmp _not_enabled          ; 0x0C SUSP
    nop
    ljmp _bus_reset            ; 0x10 URES
    nop
    ljmp _not_enabled          ; 0x14 HSGRANT
    nop
    ljmp _not_enabled          ; 0x18 EP0ACK
    nop
    ljmp _not_enabled          ; 0x1C
    nop
    ljmp _not_enabled          ; 0x20 EP0IN
    nop
    ljmp _not_enabled          ; 0x24 EP0OUT
    nop
    __endasm;
}
/* clang-format on */

/* The request of INT2 first, then the source's own: a source raised in between asserts INT2
 * again, where the other order would lose it. */
static void setup_data_available(void) __interrupt {
    EXIF &= ~EXIF_USBINT;
    USBIRQ = USBIRQ_SUDAV;
    setup_requests_answer();
}

static void bus_reset(void) __interrupt {
    EXIF &= ~EXIF_USBINT;
    USBIRQ = USBIRQ_URES;
    setup_requests_bus_reset();
}

static void not_enabled(void) __interrupt { EXIF &= ~EXIF_USBINT; }
