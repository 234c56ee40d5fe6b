/* Endpoint 0: answers the SETUP packet waiting in SETUPDAT, completely, before returning. */
#ifndef FX2_CONTROL_SETUP_REQUESTS_H
#define FX2_CONTROL_SETUP_REQUESTS_H

void setup_requests_answer(void);
/* One look at USBIRQ for a firmware that polls: a bus reset taken, then a SETUP packet answered,
 * each flag cleared by writing its own bit alone, SUDAV before the answer (the next SETUP packet
 * may come as soon as the status stage is over). */
void setup_requests_poll(void);
/* After a bus reset the board is unconfigured until the host sets a configuration again. */
void setup_requests_bus_reset(void);

#endif
