/* The operating-mode word: what each of its fields means to the board. This is the one statement
 * of it; the firmware and the emulated board's model both act on these definitions. Plain C
 * macros without casts, so that sdcc and the host's C++ read the same file.
 *
 *   bits 15-14  interface: 0 = general-purpose ports; 1 to 3 are reserved and act as 0 (the board
 *               has no other interface)
 *   bit  13     always 0
 *   bits 12-10  CPU clock: 0 = 12 MHz, 1 = 24 MHz, 2 = 48 MHz; 3 to 7 leave the clock as it is
 *   bits  9-8   port E \
 *   bits  7-6   port D  |  direction of the port: the low bit set makes every pin of the port an
 *   bits  5-4   port C  |  output driving the port's latch; clear, the pins are inputs and a read
 *   bits  3-2   port B  |  gives what is on them. The high bit is reserved and ignored.
 *   bits  1-0   port A /
 *
 * The program's setting 0x0954 = (0, 2, 1, 1, 1, 1, 0) thus gives ports, 48 MHz, ports B to E
 * outputs and port A an input. A board just powered up acts as if it had received the word 0:
 * every port an input, 12 MHz.
 */
#ifndef FX2_CONTROL_MODE_WORD_H
#define FX2_CONTROL_MODE_WORD_H

/* The one bit no setting can set. */
#define MODE_ALWAYS_CLEAR 0x2000

#define MODE_INTERFACE_SHIFT 14
#define MODE_INTERFACE_MASK 3
#define MODE_INTERFACE_PORTS 0

#define MODE_CLOCK_SHIFT 10
#define MODE_CLOCK_MASK 7
#define MODE_CLOCK_12MHZ 0
#define MODE_CLOCK_24MHZ 1
#define MODE_CLOCK_48MHZ 2

/* Port 0 (A) to 4 (E): a field of two bits each. */
#define MODE_PORT_SHIFT(port) (2 * (port))
#define MODE_PORT_FIELD_MASK 3
#define MODE_PORT_OUTPUT 1

#define MODE_PORT_IS_OUTPUT(word, port) \
    ((((word) >> MODE_PORT_SHIFT(port)) & MODE_PORT_OUTPUT) != 0)
#define MODE_CLOCK(word) (((word) >> MODE_CLOCK_SHIFT) & MODE_CLOCK_MASK)

/* What a port whose pins nobody outside drives reads as an input. Only port A's pins are wired
 * to the outside world on the board the program expects. */
#define MODE_OPEN_PINS 0xFF

#endif
