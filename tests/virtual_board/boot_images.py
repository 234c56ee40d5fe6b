"""The EEPROM's settings block and boot images as the tests build them, after
protocol/settings_block.h and protocol/boot_image.h: a second reading of those headers beside the
emulator's own."""

import struct


def crc16(data):
    """CRC-16/CCITT-FALSE, bit by bit."""
    crc = 0xFFFF
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021 if crc & 0x8000 else crc << 1) & 0xFFFF
    return crc


def string_descriptor(text):
    encoded = text.encode("utf-16-le")
    return bytes([2 + len(encoded), 3]) + encoded


def settings_block(serial="", name="", latches=(0,) * 5, directions=(0,) * 5):
    strings = b"".join(string_descriptor(s) if s else b"\0" for s in (serial, name))
    body = b"FX2S" + bytes([1]) + struct.pack("<H", 17 + len(strings) + 2)
    body += bytes(latches) + bytes(directions) + strings
    return body + struct.pack("<H", crc16(body))


def c2_image_with(block):
    """A small C2 image (one record of 3 bytes, then CPUCS's) with block behind it."""
    header = bytes([0xC2, 0xB4, 0x04, 0x13, 0x86, 0x01, 0x00, 0x40])
    record = bytes([0x00, 0x03, 0x00, 0x00, 0x02, 0x00, 0x06])
    last = bytes([0x80, 0x01, 0xE6, 0x00, 0x00])
    return header + record + last + block


def hex_data(path):
    """The data of an Intel HEX file, as {address: byte}."""
    data = {}
    base = 0
    with open(path) as image:
        for line in image:
            line = line.strip()
            if not line.startswith(":"):
                continue
            raw = bytes.fromhex(line[1:])
            count, address, kind = raw[0], struct.unpack(">H", raw[1:3])[0], raw[3]
            if kind == 0:
                for i, byte in enumerate(raw[4:4 + count]):
                    data[base + address + i] = byte
            elif kind == 4:
                base = struct.unpack(">H", raw[4:6])[0] << 16
    return data


def c2_image_of(hex_path, config=0x40, behind=b""):
    """A firmware's C2 image: its bytes in records of at most 1,023, CPUCS's last, then behind."""
    data = hex_data(hex_path)
    image = bytearray([0xC2, 0xB4, 0x04, 0x13, 0x86, 0x01, 0x00, config])
    addresses = sorted(data)
    at = 0
    while at < len(addresses):
        start = addresses[at]
        end = at
        while (end + 1 < len(addresses) and addresses[end + 1] == addresses[end] + 1
               and end + 1 - at < 1023):
            end += 1
        body = bytes(data[a] for a in addresses[at:end + 1])
        image += struct.pack(">HH", len(body), start) + body
        at = end + 1
    image += bytes([0x80, 0x01, 0xE6, 0x00, 0x00])
    return bytes(image) + behind
