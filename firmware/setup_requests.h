/* Endpoint 0: answers the SETUP packet waiting in SETUPDAT, completely, before returning. */
#ifndef FX2_CONTROL_SETUP_REQUESTS_H
#define FX2_CONTROL_SETUP_REQUESTS_H

void setup_requests_answer(void);

#endif
