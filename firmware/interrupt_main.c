/* The same board as main.c, driven by the chip's USB interrupt instead of a poll loop, as most
 * firmware for this chip is: SUDAV and URES each reach a handler of their own through INT2's
 * autovector (usb_autovectors.c). A test build only: the installed firmware polls. */
#include "fx2_registers.h"
#include "ports.h"
#include "renumeration.h"
#include "settings.h"
#include "usb_autovectors.h"

void main(void) {
    ports_init();
    SUDPTRCTL = SUDPTRCTL_SDPAUTO;
    settings_load();
    renumerate();
    INTSETUP = INTSETUP_AV2EN;
    USBIE = USBIRQ_SUDAV | USBIRQ_URES;
    EIE |= EIE_EUSB;
    IE |= IE_EA;
    /* Every request is answered in its handler. */
    for (;;) {
    }
}
