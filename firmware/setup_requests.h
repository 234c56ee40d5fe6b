/* Endpoint 0: answers the SETUP packet waiting in SETUPDAT, completely, before returning. */
#ifndef FX2_CONTROL_SETUP_REQUESTS_H
#define FX2_CONTROL_SETUP_REQUESTS_H

void setup_requests_answer(void);
/* After a bus reset the board is unconfigured until the host sets a configuration again. */
void setup_requests_bus_reset(void);

#endif
