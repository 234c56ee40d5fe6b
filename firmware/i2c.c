#include "i2c.h"

#include "fx2_registers.h"

/* Far longer than a byte takes at 100 kHz at any CPU clock: a controller still busy then is
 * stuck. */
#define WAIT_PASSES 0xFFFF

/* DONE, unless the bus failed first. */
static uint8_t wait_done(void) {
    uint16_t left = WAIT_PASSES;
    while (!(I2CS & (I2CS_DONE | I2CS_BERR))) {
        if (--left == 0) {
            return 0;
        }
    }
    return !(I2CS & I2CS_BERR);
}

uint8_t i2c_start(uint8_t address_byte) {
    I2CS = I2CS_START;
    I2DAT = address_byte;
    return wait_done() && (I2CS & I2CS_ACK);
}

uint8_t i2c_send(uint8_t byte) {
    I2DAT = byte;
    return wait_done() && (I2CS & I2CS_ACK);
}

static void wait_stopped(void) {
    uint16_t left = WAIT_PASSES;
    while ((I2CS & I2CS_STOP) && --left != 0) {
    }
}

void i2c_stop(void) {
    I2CS = I2CS_STOP;
    wait_stopped();
}

/* Each read of I2DAT hands over the byte that came and starts the next: the first read starts
 * the first byte, LASTRD before the read that starts the last one keeps the controller from
 * acknowledging it (the part then lets go of the bus), and STOP before the read of the last one
 * starts none. */
uint8_t i2c_receive(__xdata uint8_t* into, uint8_t count) {
    uint8_t i;
    if (count == 1) {
        I2CS = I2CS_LASTRD;
    }
    (void)I2DAT;
    for (i = 0; i < count; ++i) {
        if (!wait_done()) {
            i2c_stop();
            return 0;
        }
        if (i + 2 == count) {
            I2CS = I2CS_LASTRD;
        } else if (i + 1 == count) {
            I2CS = I2CS_STOP;
        }
        into[i] = I2DAT;
    }
    wait_stopped();
    return 1;
}
