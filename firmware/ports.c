#include "ports.h"

#include <stddef.h>

#include "fx2_registers.h"
#include "protocol/mode_word.h"
#include "protocol/state_layout.h"

struct board_state {
    uint8_t latch[STATE_PORT_COUNT];
    uint16_t mode_word;
    uint8_t enables[STATE_PORT_COUNT];
};

/* At a fixed address so that a debugger or simulator can read the board's state. */
static __xdata __at(STATE_ADDRESS)
struct board_state state;
_Static_assert(STATE_ADDRESS + sizeof(struct board_state) <= STATE_RAM_END,
               "the state block must lie in the RAM of the smallest part");
_Static_assert(offsetof(struct board_state, latch) == STATE_LATCHES_OFFSET &&
                   offsetof(struct board_state, mode_word) == STATE_MODE_WORD_OFFSET &&
                   offsetof(struct board_state, enables) == STATE_DIRECTIONS_OFFSET &&
                   sizeof(struct board_state) == STATE_SIZE,
               "the state block as protocol/state_layout.h lays it out");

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

/* An input's bit of the data register holds 1 while its latch bit waits in the state block: on
 * this chip that bit drives nothing while the output is off, and on a plain 8051 port a read
 * gives the register AND the pins, so a 1 lets the pin through there as well. */
static void put_latch(uint8_t port) { set_data(port, state.latch[port] | ~state.enables[port]); }

/* No pin ever shows a stale value: pins that become inputs let go first, the latch bits of those
 * that become outputs are in the data register before their drivers turn on. */
static void enable(uint8_t port, uint8_t outputs) {
    set_enables(port, state.enables[port] & outputs);
    state.enables[port] = outputs;
    put_latch(port);
    set_enables(port, outputs);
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
        enable(port, MODE_PORT_IS_OUTPUT(word, port) ? 0xFF : 0x00);
    }
}

void ports_init(void) {
    uint8_t port;
    for (port = 0; port < PORT_COUNT; ++port) {
        state.latch[port] = 0;
        state.enables[port] = 0;
    }
    ports_set_mode(0);
}

void ports_power_on(const __xdata uint8_t* latches, const __xdata uint8_t* outputs) {
    uint8_t port;
    for (port = 0; port < PORT_COUNT; ++port) {
        state.latch[port] = latches[port];
        enable(port, outputs[port]);
    }
}

void ports_write(uint8_t port, uint8_t value) {
    state.latch[port] = value;
    put_latch(port);
}

/* One write of the data register: the pins the masks name change together, and no other
 * request comes between the latch read here and that write. */
void ports_change(uint8_t port, uint8_t set, uint8_t clear, uint8_t toggle) {
    state.latch[port] = ((state.latch[port] & ~clear) | set) ^ toggle;
    put_latch(port);
}

void ports_set_directions(uint8_t port, uint8_t mask, uint8_t outputs) {
    enable(port, (state.enables[port] & ~mask) | (outputs & mask));
}

uint8_t ports_read(uint8_t port) {
    uint8_t outputs = state.enables[port];
    return (state.latch[port] & outputs) | (pins(port) & ~outputs);
}

void ports_read_state(volatile __xdata uint8_t* out) {
    uint8_t port;
    for (port = 0; port < PORT_COUNT; ++port) {
        out[BOARD_STATE_LEVELS + port] = ports_read(port);
        out[BOARD_STATE_LATCHES + port] = state.latch[port];
        out[BOARD_STATE_DIRECTIONS + port] = state.enables[port];
    }
    out[BOARD_STATE_MODE_WORD] = (uint8_t)state.mode_word;
    out[BOARD_STATE_MODE_WORD + 1] = (uint8_t)(state.mode_word >> 8);
}
