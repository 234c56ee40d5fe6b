/* Firmware for an FX2-class chip that makes it an fx2-control board: its own descriptors, the
 * board's vendor requests on endpoint 0 (protocol/board_protocol.h), ports A to E. Loaded into RAM
 * by the host, it runs from reset, takes endpoint 0 over from the chip's core and shows itself anew
 * on the bus. */
#include "fx2_registers.h"
#include "ports.h"
#include "renumeration.h"
#include "setup_requests.h"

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
