"""Loads an Intel HEX image into a blank chip as fxload does (hold the CPU, write the RAM with
request 0xA0, let the CPU run), but in writes of at most 256 bytes: gadgetfs refuses a control
write with more data than that (its setup buffer), and fxload writes up to 1 KB at once.

It also leaves a few milliseconds between writes: gadgetfs keeps a write's data only until the
host's next request arrives, and a host on another CPU that writes back to back can get there
before the board has read the data (see docs/virtual-board.md).

usage: small_write_loader.py IMAGE BUS ADDRESS"""

import sys
import time

import usb.core

LOAD_REQUEST = 0xA0
CPUCS = 0xE600
LARGEST_WRITE = 256
PAUSE = 0.005  # seconds between writes


def records(image):
    """(address, bytes) of each data record, with extended addresses applied."""
    upper = 0
    for line in open(image):
        line = line.strip()
        if not line.startswith(":"):
            continue
        raw = bytes.fromhex(line[1:])
        count, address, kind, data = raw[0], raw[1] << 8 | raw[2], raw[3], raw[4:4 + raw[0]]
        if kind == 0:
            yield upper + address, data[:count]
        elif kind == 4:
            upper = (data[0] << 8 | data[1]) << 16


def main():
    image, bus, address = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    chip = usb.core.find(bus=bus, address=address)
    if chip is None:
        sys.exit(f"no device at bus {bus} address {address}")

    def write(at, data):
        chip.ctrl_transfer(0x40, LOAD_REQUEST, at, 0, data, timeout=1000)
        time.sleep(PAUSE)

    write(CPUCS, b"\x01")
    pending_at, pending = None, b""
    for at, data in records(image):
        if pending_at is not None and at == pending_at + len(pending) and \
                len(pending) + len(data) <= LARGEST_WRITE:
            pending += data
            continue
        if pending:
            write(pending_at, pending)
        pending_at, pending = at, data
    if pending:
        write(pending_at, pending)
    try:
        write(CPUCS, b"\x00")
    except usb.core.USBError:
        pass  # the chip may leave the bus as its firmware starts
    print("loaded")


if __name__ == "__main__":
    main()
