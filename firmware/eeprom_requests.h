/* Endpoint 0's EEPROM requests (protocol/eeprom_protocol.h). */
#ifndef FX2_CONTROL_EEPROM_REQUESTS_H
#define FX2_CONTROL_EEPROM_REQUESTS_H

#include <stdint.h>

/* Answers the request in SETUPDAT, completely, if it is one of the EEPROM's sent as a vendor
 * request to the device (0xC0 or 0x40); 0 for any other, which it leaves alone. */
uint8_t eeprom_requests_answer(void);

#endif
