/* Firmware for an FX2-class chip that makes it an fx2-control board: its own descriptors, the
 * board's vendor requests on endpoint 0 (protocol/board_protocol.h), ports A to E, the boot
 * EEPROM (protocol/eeprom_protocol.h) and the settings block it may hold. Loaded into RAM by the
 * host or by the boot ROM from the EEPROM, it runs from reset, takes endpoint 0 over from the
 * chip's core and shows itself anew on the bus. */
#include "fx2_registers.h"
#include "ports.h"
#include "renumeration.h"
#include "settings.h"
#include "setup_requests.h"

void main(void) {
    ports_init();
    SUDPTRCTL = SUDPTRCTL_SDPAUTO;
    /* Before anything else that takes time: the lines take their power-on levels as soon as the
     * part has told them. */
    settings_load();
    renumerate();
    /* Everything the board does answers the host: polling is all the waiting there is. */
    for (;;) {
        setup_requests_poll();
    }
}
