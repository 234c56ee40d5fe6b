"""The board's EEPROM requests sent with pyusb, a libusb program nobody here wrote, one step per
argument, one line printed per step (hexadecimal bytes, "ok", or "error: ..."):

  info | width | state        the EEPROM's info, its address width, the board's state
  read:ADDR:COUNT             reads COUNT bytes from ADDR (hexadecimal, decimal)
  write:ADDR:HEX              writes the bytes HEX from ADDR
  string:N                    string descriptor N as text ("none" if the board has none)
  serial                      the device descriptor's serial number string, or "none"
  sysfs                       the board's serial and configuration in the testbed's sysfs
  reopen                      waits (at most 10 s) for the board to come back, and opens it anew
"""

import os
import sys
import time

import usb.core
import usb.util

IDS = dict(idVendor=0x04B4, idProduct=0x8613)
IN, OUT = 0xC0, 0x40
EEPROM, WIDTH, INFO, STATE = 0xA2, 0xA5, 8, 7


def board(wait=0.0):
    deadline = time.monotonic() + wait
    while True:
        found = usb.core.find(**IDS)
        if found is not None or time.monotonic() >= deadline:
            return found
        time.sleep(0.05)


def hexed(data):
    return " ".join(f"{b:02X}" for b in data)


def step(dev, word):
    what, _, rest = word.partition(":")
    if what == "info":
        return hexed(dev.ctrl_transfer(IN, INFO, 0, 0, 8))
    if what == "width":
        return hexed(dev.ctrl_transfer(IN, WIDTH, 0, 0, 1))
    if what == "state":
        return hexed(dev.ctrl_transfer(IN, STATE, 0, 0, 17))
    if what == "read":
        address, count = rest.split(":")
        return hexed(dev.ctrl_transfer(IN, EEPROM, int(address, 16), 0, int(count)))
    if what == "write":
        address, data = rest.split(":")
        dev.ctrl_transfer(OUT, EEPROM, int(address, 16), 0, bytes.fromhex(data), timeout=5000)
        return "ok"
    if what == "string":
        try:
            return usb.util.get_string(dev, int(rest)) or "none"
        except usb.core.USBError:
            return "none"
    if what == "sysfs":
        folder = os.path.join(os.environ.get("UMOCKDEV_DIR", ""), "sys/devices/usb1/1-1")

        def attribute(name):
            try:
                with open(os.path.join(folder, name)) as text:
                    return text.read().rstrip("\n")
            except OSError:
                return "-"
        return f"serial={attribute('serial')} configuration={attribute('configuration')}"
    if what == "serial":
        index = dev.iSerialNumber
        return usb.util.get_string(dev, index) if index else "none"
    raise SystemExit(f"unknown step {word}")


def main():
    dev = board(wait=5)
    if dev is None:
        print("error: no board")
        return 1
    for word in sys.argv[1:]:
        if word == "reopen":
            usb.util.dispose_resources(dev)
            time.sleep(0.2)
            dev = board(wait=10)
            print("reopened" if dev is not None else "error: gone")
            if dev is None:
                return 1
            continue
        try:
            print(step(dev, word), flush=True)
        except usb.core.USBError as error:
            print(f"error: {error}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
