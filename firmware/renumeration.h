/* Taking endpoint 0 over from the chip's core once the loader has let the CPU run: the board
 * leaves the bus and comes back with this firmware's own descriptors. */
#ifndef FX2_CONTROL_RENUMERATION_H
#define FX2_CONTROL_RENUMERATION_H

/* Returns once the board is back on the bus with every USB flag of before cleared. */
void renumerate(void);

#endif
