/* Requests of the test build only (the image built with FX2_TEST_BUILD, never installed): they
 * exercise a data stage from the host to the board of any length up to a whole packet, where the
 * board's own requests carry 2 or 3 bytes.
 *   0x40 TEST_DATA_REQUEST, wLength 1 to 64: the board keeps the bytes of the data stage;
 *   0xC0 TEST_DATA_REQUEST: it gives them back, wLength at most. */
#ifndef FX2_CONTROL_TEST_REQUESTS_H
#define FX2_CONTROL_TEST_REQUESTS_H

#include <stdint.h>

#define TEST_DATA_REQUEST 0xE0

/* Answers the request in SETUPDAT if it is one of these; returns 0 if it is not. */
uint8_t test_requests_answer(void);

#endif
