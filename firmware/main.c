/* Firmware for an FX2-class chip that makes it an fx2-control board: its own descriptors, the
 * board's vendor requests on endpoint 0 (protocol/board_protocol.h), ports A to E. Loaded into RAM
 * by the host, it runs from reset, takes endpoint 0 over from the chip's core and shows itself anew
 * on the bus. */
#include "fx2_registers.h"
#include "ports.h"
#include "setup_requests.h"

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

static void renumerate(void) {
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

void main(void) {
    uint8_t pending;
    ports_init();
    SUDPTRCTL = SUDPTRCTL_SDPAUTO;
    renumerate();
    /* Everything the board does answers the host: polling is all the waiting there is. */
    for (;;) {
        pending = USBIRQ;
        if (pending & USBIRQ_URES) {
            USBIRQ = USBIRQ_URES;
            setup_requests_bus_reset();
        }
        if (pending & USBIRQ_SUDAV) {
            USBIRQ = USBIRQ_SUDAV;
            setup_requests_answer();
        }
    }
}
