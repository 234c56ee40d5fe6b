/* fx2-control's second-stage loader (fx2-control-loader.ihx), built from the firmware's own
 * sources: the board's EEPROM requests (protocol/eeprom_protocol.h) and its other vendor
 * requests, answered without taking endpoint 0 over. The chip's core goes on answering the
 * standard requests with its own descriptors, and passes the vendor requests on to the CPU, so
 * that the program that loaded this into RAM (Debian's fxload, -s) keeps talking to the same
 * device: a loader that left the bus would be gone under it. It drives none of the board's lines
 * and takes no settings: it is there to write the EEPROM the board then boots from. */
#include "eeprom.h"
#include "fx2_registers.h"
#include "ports.h"
#include "setup_requests.h"

#define LOAD_REQUEST 0xA0

void main(void) {
    ports_init();
    eeprom_find();
    /* SUDAV of the loader's last request, the write of CPUCS that let this run: the core answered
     * that one itself. A request that came since (the start-up takes a while) is in SETUPDAT in
     * its place, and its SUDAV stays. */
    if (SETUPDAT[1] == LOAD_REQUEST) {
        USBIRQ = USBIRQ_SUDAV;
    }
    for (;;) {
        setup_requests_poll();
    }
}
