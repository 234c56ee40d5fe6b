# The mutation table: firmware faults that would misbehave on a real chip, each applied to a copy
# of the firmware, and what catches it: a rule of the simulated chip (by the name it reports,
# emulator/chip/usb_engine_rules.h), a check of the firmware tests, or the build itself.
#
#   fx2_firmware_mutant(NAME FILE CAUGHT-BY OUTPUT-PATTERN [TESTS GTEST-FILTER] FROM TO [FROM TO ...])
#
# FROM must appear in firmware/FILE; the build stops if it no longer does. CAUGHT-BY "build"
# means the altered file must not compile; otherwise firmware_tests runs on the altered image (of
# the test build: the board's firmware with firmware/test_requests.c) and must fail with
# OUTPUT-PATTERN in its output. TESTS runs only the tests the filter names, where only they can
# catch it.

# Faults on a real chip. The four of the first firmware review:
fx2_firmware_mutant(sudav-never-cleared setup_requests.c setup-while-sudav "setup-while-sudav: "
  [[        USBIRQ = USBIRQ_SUDAV;
]] "")
fx2_firmware_mutant(sudav-cleared-by-read-modify-write setup_requests.c setup-while-sudav
  "setup-while-sudav: " [[USBIRQ = USBIRQ_SUDAV;]] [[USBIRQ &= ~USBIRQ_SUDAV;]])
fx2_firmware_mutant(sudav-cleared-after-answering setup_requests.c setup-while-sudav
  "setup-while-sudav: "
  [[        USBIRQ = USBIRQ_SUDAV;
        setup_requests_answer();]]
  [[        setup_requests_answer();
        USBIRQ = USBIRQ_SUDAV;]])
fx2_firmware_mutant(stall-without-hsnak setup_requests.c request-end "request-end: EP0CS written 01"
  [[EP0CS = EP0CS_HSNAK | EP0CS_STALL;]] [[EP0CS = EP0CS_STALL;]])

# One for each other rule.
fx2_firmware_mutant(reply-longer-than-asked setup_requests.c in-stage "in-stage: [0-9]+ bytes armed for a request of wLength"
  [[EP0BCL = length < count ? (uint8_t)length : count;]] [[EP0BCL = count;]])
fx2_firmware_mutant(buffer-filled-after-arming setup_requests.c in-stage
  "device status"
  [[    EP0BUF[0] = low;
    EP0BUF[1] = high;
    reply(2);]] [[    reply(2);
    EP0BUF[0] = low;
    EP0BUF[1] = high;]])
fx2_firmware_mutant(string-of-31-characters descriptors.c build "the product string must fit one packet"
  [["fx2-control board"]] [["fx2-control board with 31 chars"]])
fx2_firmware_mutant(string-of-31-characters-unchecked descriptors.c in-stage "in-stage: a full 64-byte packet"
  [["fx2-control board"]] [["fx2-control board with 31 chars"]]
  [[_Static_assert(FITS_ONE_PACKET(PRODUCT), "the product string must fit one packet");]] "")
fx2_firmware_mutant(configuration-kept-over-bus-reset setup_requests.c bus-reset
  "a bus reset unconfigures the board"
  [[void setup_requests_bus_reset(void) { configuration = 0; }]] [[void setup_requests_bus_reset(void) {}]])
# The register checks catch these four; the tests before them would only take time.
fx2_firmware_mutant(ifconfig-read-modify-written ports.c after-load "IFCONFIG"
  TESTS FirmwareChipTest.PortsArePlainInputsAndOutputsWhateverTheChipWasLeftWith
  [[IFCONFIG = IFCONFIG_PORTS;]] [[IFCONFIG &= ~0x03;]])
fx2_firmware_mutant(portccfg-left-as-loaded ports.c after-load "PORTCCFG"
  TESTS FirmwareChipTest.PortsArePlainInputsAndOutputsWhateverTheChipWasLeftWith [[    PORTCCFG = 0;
]] "")
fx2_firmware_mutant(portecfg-left-as-loaded ports.c after-load "PORTECFG"
  TESTS FirmwareChipTest.PortsArePlainInputsAndOutputsWhateverTheChipWasLeftWith [[    PORTECFG = 0;
]] "")
fx2_firmware_mutant(sudptrctl-left-as-loaded main.c after-load "SUDPTRCTL"
  TESTS FirmwareChipTest.PortsArePlainInputsAndOutputsWhateverTheChipWasLeftWith [[    SUDPTRCTL = SUDPTRCTL_SDPAUTO;
]] "")
fx2_firmware_mutant(renum-never-set renumeration.c renumeration "renumeration: the chip's core still answers"
  [[    USBCS |= USBCS_RENUM;
]] "")
fx2_firmware_mutant(no-disconnect-pulse renumeration.c renumeration "renumeration: the chip's core still answers"
  [[    USBCS |= USBCS_DISCON;
]] "")
fx2_firmware_mutant(disconnect-without-hand-over renumeration.c hand-over "hand-over: DISCON set"
  [[    wait_milliseconds(HAND_OVER_MS);
]] "")
fx2_firmware_mutant(disconnect-pulse-of-5-ms renumeration.c disconnect-pulse "disconnect-pulse: DISCON held"
  [[#define DISCONNECT_MS 500]] [[#define DISCONNECT_MS 5]])
fx2_firmware_mutant(flags-kept-at-reconnect renumeration.c stale-flags "stale-flags: USBIRQ 77 and EPIRQ 03"
  [[    USBIRQ = IRQ_ALL;
    EPIRQ = IRQ_ALL;
]] "")
fx2_firmware_mutant(epirq-kept-at-reconnect renumeration.c stale-flags "stale-flags: USBIRQ 00 and EPIRQ 03"
  [[    EPIRQ = IRQ_ALL;
]] "")
fx2_firmware_mutant(state-block-above-8k ports.c small-ram "the firmware wrote above 0x1FFF"
  [[__at(STATE_ADDRESS)]] [[__at(0x3FF0)]])

# The data stage to the board, on the test build's request (firmware/test_requests.c).
fx2_firmware_mutant(out-data-read-without-waiting test_requests.c out-stage
  "out-stage: EP0BUF read before the data came" TESTS TestBuildChipTest.*
  [[    while (EP0CS & EP0CS_BUSY) {
    }
    kept_count = EP0BCL;]] [[    kept_count = SETUPDAT[6];]])
fx2_firmware_mutant(out-data-acknowledged-before-reading test_requests.c out-stage
  "out-stage: HSNAK cleared before the data stage's bytes were read" TESTS TestBuildChipTest.*
  [[    kept_count = EP0BCL;]] [[    kept_count = EP0BCL;
    EP0CS = EP0CS_HSNAK;]])
fx2_firmware_mutant(out-stage-never-armed test_requests.c out-stage
  "out-stage: the request ended without EP0 armed" TESTS TestBuildChipTest.*
  [[    EP0BCL = 0;
    while]] [[    while]])

# Conventions of this project's, stricter than the chip (usb_engine_rules.h): caught here, but
# harmless on a real board in the cases it meets.
fx2_firmware_mutant(count-low-byte-first setup_requests.c byte-count-order
  "byte-count-order: EP0BCL written before EP0BCH"
  [[        EP0BCH = 0;
        EP0BCL = length < count ? (uint8_t)length : count;]]
  [[        EP0BCL = length < count ? (uint8_t)length : count;
        EP0BCH = 0;]])
fx2_firmware_mutant(in-stage-without-data-stage setup_requests.c no-data-stage
  "no-data-stage: 0 bytes armed for a request without a data stage"
  [[    if (length != 0) {
        EP0BCH = 0;]] [[    {
        EP0BCH = 0;]])

# Harmless on the chip, and so here: the tests that would catch it pass. The stall a firmware
# clears itself at the start of each request was already cleared by the SETUP packet.
fx2_firmware_mutant(stall-cleared-by-firmware setup_requests.c harmless "" TESTS
  FirmwareChipTest.AnswersWhatAHostAsksAndStallsTheRest
  [[void setup_requests_answer(void) {]] [[void setup_requests_answer(void) {
    EP0CS = 0;]])

# Version 2's requests (protocol/board_protocol.h), caught by the conformance run's steps for
# them: the firmware's answer or its state block differs from the model's.
fx2_firmware_mutant(toggle-applied-as-set ports.c conformance "toggle pins of port B"
  TESTS FirmwareConformanceTest.*
  [[| set) ^ toggle;]] [[| set) | toggle;]])
fx2_firmware_mutant(clear-ignored ports.c conformance "clear pins of port B"
  TESTS FirmwareConformanceTest.*
  [[((state.latch[port] & ~clear) | set)]] [[(state.latch[port] | set)]])
fx2_firmware_mutant(clear-after-set ports.c conformance "set, clear and toggle port B at once"
  TESTS FirmwareConformanceTest.*
  [[((state.latch[port] & ~clear) | set)]] [[((state.latch[port] | set) & ~clear)]])
fx2_firmware_mutant(directions-mask-ignored ports.c conformance "port B's low pins become inputs"
  TESTS FirmwareConformanceTest.*
  [[enable(port, (state.enables[port] & ~mask) | (outputs & mask));]] [[enable(port, outputs);]])
fx2_firmware_mutant(write-port-sets-whole-port-directions ports.c conformance
  "write port B sets its whole latch and no direction" TESTS FirmwareConformanceTest.*
  [[    state.latch[port] = value;
    put_latch(port);]]
  [[    state.latch[port] = value;
    enable(port, MODE_PORT_IS_OUTPUT(state.mode_word, port) ? 0xFF : 0x00);]])
fx2_firmware_mutant(input-pins-read-as-latch ports.c conformance
  "port B reads its latch on its outputs, its open pins on its inputs" TESTS FirmwareConformanceTest.*
  [[(pins(port) & ~outputs)]] [[(state.latch[port] & ~outputs)]])
fx2_firmware_mutant(state-mode-word-stale ports.c conformance
  "state with the new mode word: every level its latch" TESTS FirmwareConformanceTest.*
  [[    out[BOARD_STATE_MODE_WORD] = (uint8_t)state.mode_word;
    out[BOARD_STATE_MODE_WORD + 1] = (uint8_t)(state.mode_word >> 8);]]
  [[    out[BOARD_STATE_MODE_WORD] = 0x54;
    out[BOARD_STATE_MODE_WORD + 1] = 0x09;]])
fx2_firmware_mutant(short-data-stage-taken setup_requests.c conformance
  "change pins whose data stage brings 2 of its 3 bytes stalls" TESTS FirmwareConformanceTest.*
  [[    return EP0BCL == count;]] [[    return 1;]])
fx2_firmware_mutant(port-of-version-2-masked setup_requests.c conformance
  "change pins of index 9 stalls" TESTS FirmwareConformanceTest.*
  [[    uint8_t port = (uint8_t)index;]] [[    uint8_t port = (uint8_t)(index & BOARD_PORT_INDEX_MASK);]]
  [[(names_port ? index < PORT_COUNT : index == 0)]]
  [[(names_port ? (index & BOARD_PORT_INDEX_MASK) < PORT_COUNT : index == 0)]])
fx2_firmware_mutant(reserved-value-taken setup_requests.c conformance
  "features with wValue 1 stalls" TESTS FirmwareConformanceTest.*
  [[request_type == type && value == 0 &&]] [[request_type == type &&]])
# The data stage of the board's own requests, as the chip runs it.
fx2_firmware_mutant(pins-data-read-without-waiting setup_requests.c out-stage
  "out-stage: EP0BUF read before the data came" TESTS FirmwareConformanceTest.*
  [[    EP0BCL = 0;
    while (EP0CS & EP0CS_BUSY) {
    }
    return EP0BCL == count;]] [[    EP0BCL = 0;
    return 1;]])
# How the pins get there, which only the port registers' writes show: the masks of a pin change
# in one write, and no pin through a stale value on the way.
fx2_firmware_mutant(pins-changed-in-two-writes ports.c one-write "portWrites.size"
  TESTS FirmwareChipTest.EachPinChangesOnceAndPinChangesInOneWrite
  [[    state.latch[port] = ((state.latch[port] & ~clear) | set) ^ toggle;
    put_latch(port);]]
  [[    state.latch[port] &= ~clear;
    put_latch(port);
    state.latch[port] = (state.latch[port] | set) ^ toggle;
    put_latch(port);]])
fx2_firmware_mutant(outputs-on-before-their-latch ports.c stale-pin "by way of another value"
  TESTS FirmwareChipTest.EachPinChangesOnceAndPinChangesInOneWrite
  [[    put_latch(port);
    set_enables(port, outputs);]] [[    set_enables(port, outputs);
    put_latch(port);]])
fx2_firmware_mutant(inputs-let-go-last ports.c stale-pin "by way of another value"
  TESTS FirmwareChipTest.EachPinChangesOnceAndPinChangesInOneWrite
  [[    set_enables(port, state.enables[port] & outputs);
]] "")

# The firmware's I2C code and its EEPROM requests (firmware/i2c.c, eeprom.c, settings.c), caught by
# the rules of the simulated chip's I2C controller (emulator/chip/i2c_rules.h) or by the EEPROM's
# conformance runs, whose parts write only what they are sent as a part does.
set(fx2_eeprom_runs FirmwareConformanceTest.FirmwareAnswersTheEepromRuns)
fx2_firmware_mutant(no-stop-after-a-write eeprom.c conformance
  "a blank 16 KB part: read them back among their neighbours" TESTS ${fx2_eeprom_runs}
  [[        taken = i2c_send(from[i]);
    }
    i2c_stop();]] [[        taken = i2c_send(from[i]);
    }]])
fx2_firmware_mutant(lastrd-never-set i2c.c i2c-last-read "i2c-last-read: STOP after a byte"
  TESTS ${fx2_eeprom_runs}
  [[    if (count == 1) {
        I2CS = I2CS_LASTRD;
    }
]] ""
  [[        if (i + 2 == count) {
            I2CS = I2CS_LASTRD;
        } else if (i + 1 == count) {]] [[        if (i + 1 == count) {]])
fx2_firmware_mutant(no-ack-check i2c.c conformance
  "a blank 16 KB part: width: a part with two-byte addresses" TESTS ${fx2_eeprom_runs}
  [[    I2DAT = address_byte;
    return wait_done() && (I2CS & I2CS_ACK);]] [[    I2DAT = address_byte;
    return wait_done();]])
fx2_firmware_mutant(no-ack-polling-after-a-page eeprom.c conformance
  "a blank 16 KB part: (read them back|write 40 bytes)" TESTS ${fx2_eeprom_runs}
  [[    for (i = 0; i < POLLS; ++i) {
        if (answers(bus_address)) {
            return 1;
        }
    }
    return 0;]] [[    return 1;]])
# Without waiting for DONE the acknowledge is not in yet and every part looks absent (caught by the
# runs); taken for granted as well, the next byte goes out over the one still on the bus.
fx2_firmware_mutant(done-not-waited-for i2c.c conformance
  "a blank 16 KB part: width: a part with two-byte addresses" TESTS ${fx2_eeprom_runs}
  [[    while (!(I2CS & (I2CS_DONE | I2CS_BERR))) {]] [[    while (0) {]])
fx2_firmware_mutant(done-not-waited-for-nor-the-ack i2c.c i2c-done "i2c-done: I2DAT"
  TESTS ${fx2_eeprom_runs}
  [[    while (!(I2CS & (I2CS_DONE | I2CS_BERR))) {]] [[    while (0) {]]
  [[    I2DAT = address_byte;
    return wait_done() && (I2CS & I2CS_ACK);]] [[    I2DAT = address_byte;
    return wait_done();]])
fx2_firmware_mutant(stop-not-waited-for i2c.c i2c-stop "i2c-stop: a START sent while the STOP"
  TESTS ${fx2_eeprom_runs}
  [[    while ((I2CS & I2CS_STOP) && --left != 0) {]] [[    while (0) {]])
fx2_firmware_mutant(pages-larger-than-the-parts eeprom.c conformance
  "read them back: each where it was sent" TESTS ${fx2_eeprom_runs}
  [[uint8_t page = wide ? BOARD_EEPROM_TWO_BYTE_PAGE : BOARD_EEPROM_ONE_BYTE_PAGE;]]
  [[uint8_t page = wide ? 128 : BOARD_EEPROM_ONE_BYTE_PAGE;]])
fx2_firmware_mutant(size-probe-leaves-its-marker eeprom.c conformance
  "the size probe left byte 0 as it was" TESTS ${fx2_eeprom_runs}
  [[    return eeprom_write(0, at_start, 1) ? size : 0;]] [[    return size;]])
fx2_firmware_mutant(settings-crc-not-checked settings.c conformance
  "settings are one byte off: no serial number" TESTS ${fx2_eeprom_runs}
  [[        (stored_crc[0] | (uint16_t)stored_crc[1] << 8) != crc) {]] [[        0) {]])
fx2_firmware_mutant(levels-taken-after-the-disconnect main.c power-on-levels "actual: [0-9]+ vs 20"
  TESTS BootRomTest.DrivesTheStoredLevelsWithinMillisecondsOfTheStart
  [[    settings_load();
    renumerate();]] [[    renumerate();
    settings_load();]])
fx2_firmware_mutant(short-packet-taken-as-whole eeprom_requests.c conformance
  "brings 3 of its 4 bytes stalls" TESTS ${fx2_eeprom_runs}
  [[        if (count != expected || !eeprom_write(address, EP0BUF, count)) {]]
  [[        if (!eeprom_write(address, EP0BUF, count)) {]])

# The interrupt-driven variant (firmware/interrupt_main.c, usb_autovectors.c): its handling of
# the USB interrupt, caught by the rules of the simulated chip's interrupt.
set(fx2_variant interrupts)
fx2_firmware_mutant(interrupts-sudav-cleared-late usb_autovectors.c setup-while-sudav
  "setup-while-sudav: " TESTS InterruptFirmwareTest.*
  [[    USBIRQ = USBIRQ_SUDAV;
    setup_requests_answer();]] [[    setup_requests_answer();
    USBIRQ = USBIRQ_SUDAV;]])
fx2_firmware_mutant(interrupts-usbint-never-cleared usb_autovectors.c usb-interrupt
  "usb-interrupt: the handler returned with USBINT" TESTS InterruptFirmwareTest.*
  [[    EXIF &= ~EXIF_USBINT;
    USBIRQ = USBIRQ_SUDAV;]] [[    USBIRQ = USBIRQ_SUDAV;]])
# Without the autovector every source enters the table's first entry: the bus reset of the
# host's enumeration, once the board is back, reaches the SUDAV handler, which answers the
# loader's request that still stands in SETUPDAT.
fx2_firmware_mutant(interrupts-autovector-left-off interrupt_main.c request-end
  "request-end: endpoint 0 answered [(]EP0CS written[)] before the host sent a request"
  TESTS InterruptFirmwareTest.*
  [[    INTSETUP = INTSETUP_AV2EN;
]] "")
unset(fx2_variant)
