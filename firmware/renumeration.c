#include "renumeration.h"

#include "fx2_registers.h"

/* About a millisecond a pass at 12 MHz: 250 inner passes of 12 of the chip's 4-clock cycles. */
static void wait_milliseconds(uint16_t count) {
    volatile uint16_t outer;
    volatile uint8_t inner;
    for (outer = 0; outer < count; ++outer) {
        for (inner = 0; inner < 250; ++inner) {
        }
    }
}

/* The loader's last request, the write to CPUCS that let this firmware run, ends with a status
 * stage after the CPU starts: a board that leaves the bus before it makes the loader fail. */
#define HAND_OVER_MS 10
/* Long enough for the host to see the board leave and come back as a new device. */
#define DISCONNECT_MS 500

void renumerate(void) {
    wait_milliseconds(HAND_OVER_MS);
    USBCS |= USBCS_DISCON;
    USBCS |= USBCS_RENUM;
    wait_milliseconds(DISCONNECT_MS);
    /* Flags raised before now, such as SUDAV of the loader's last request, are not the new
     * host's: taken for new ones they would answer a request nobody sent. */
    USBIRQ = IRQ_ALL;
    EPIRQ = IRQ_ALL;
    USBCS &= ~USBCS_DISCON;
}
