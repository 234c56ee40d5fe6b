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
