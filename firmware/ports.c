#include "ports.h"

#include "fx2_registers.h"
#include "protocol/mode_word.h"
#include "protocol/state_layout.h"

struct board_state {
    uint8_t latch[STATE_PORT_COUNT];
    uint16_t mode_word;
};

/* At a fixed address so that a debugger or simulator can read the board's state. */
static __xdata __at(STATE_ADDRESS)
struct board_state state;
_Static_assert(STATE_ADDRESS + sizeof(struct board_state) <= STATE_RAM_END,
               "the state block must lie in the RAM of the smallest part");

/* Special function registers cannot be reached through a pointer: one switch for each kind. */
static void set_data(uint8_t port, uint8_t value) {
    switch (port) {
        case 0:
            IOA = value;
            break;
        case 1:
            IOB = value;
            break;
        case 2:
            IOC = value;
            break;
        case 3:
            IOD = value;
            break;
        default:
            IOE = value;
            break;
    }
}

static void set_enables(uint8_t port, uint8_t value) {
    switch (port) {
        case 0:
            OEA = value;
            break;
        case 1:
            OEB = value;
            break;
        case 2:
            OEC = value;
            break;
        case 3:
            OED = value;
            break;
        default:
            OEE = value;
            break;
    }
}

static uint8_t pins(uint8_t port) {
    switch (port) {
        case 0:
            return IOA;
        case 1:
            return IOB;
        case 2:
            return IOC;
        case 3:
            return IOD;
        default:
            return IOE;
    }
}

static uint8_t is_output(uint8_t port) { return MODE_PORT_IS_OUTPUT(state.mode_word, port); }

/* The latch is written before the drivers turn on, so that a port becoming an output never shows
 * an old value. An input port's data register holds all ones and the latch is kept aside: on
 * this chip that register drives nothing while the outputs are off, and on a plain 8051 port a
 * read gives the register AND the pins, so all ones lets the pins through there as well. */
static void drive(uint8_t port) {
    if (is_output(port)) {
        set_data(port, state.latch[port]);
        set_enables(port, 0xFF);
    } else {
        set_enables(port, 0x00);
        set_data(port, 0xFF);
    }
}

static void set_clock(uint8_t clock) {
    if (clock <= MODE_CLOCK_48MHZ) {
        CPUCS = (CPUCS & ~CPUCS_CLKSPD_MASK) | (clock << CPUCS_CLKSPD_SHIFT);
    }
}

void ports_set_mode(uint16_t word) {
    uint8_t port;
    state.mode_word = word;
    /* Every interface value means ports: the only one this board has. Set outright, as a
     * firmware loaded before this one may have left alternate functions on. */
    IFCONFIG = IFCONFIG_PORTS;
    PORTACFG = 0;
    PORTCCFG = 0;
    PORTECFG = 0;
    set_clock(MODE_CLOCK(word));
    for (port = 0; port < PORT_COUNT; ++port) {
        drive(port);
    }
}

void ports_init(void) {
    uint8_t port;
    for (port = 0; port < PORT_COUNT; ++port) {
        state.latch[port] = 0;
    }
    ports_set_mode(0);
}

void ports_write(uint8_t port, uint8_t value) {
    state.latch[port] = value;
    drive(port);
}

/* An output reads back what it drives; an input, its pins. */
uint8_t ports_read(uint8_t port) { return is_output(port) ? state.latch[port] : pins(port); }
