"""The boot EEPROM from Python, against the virtual board with a 24LC part whose contents a file
keeps across runs: a flash with a backup of the board, the board that comes back with its
serial number and name, the settings refused before anything is written, the progress callable,
and images made and described without a board."""

import pytest

from conftest import expect_each_call_raises, expect_success, firmware_image, run_on_board

EEPROM_WRITE = (0x40, 0xA2)


def eeprom_writes(run):
    return [r for r in run.requests() if (r.request_type, r.code) == EEPROM_WRITE]


@pytest.fixture
def part(tmp_path):
    return str(tmp_path / "part.bin")


def test_a_flashed_board_comes_back_with_its_serial_number_and_name(part):
    run = expect_success(run_on_board(f"""
        import json
        seen = []
        with fx2control.open(mode=None) as b:
            backup = b.eeprom_read()
            next_boot = b.eeprom_flash(serial="RIG1", name="bench 2", power_on={{"B0": 1, "B1": 0}},
                                       firmware={str(firmware_image())!r}, backup=backup,
                                       progress=lambda *told: seen.append(told))
        print(json.dumps([len(backup), next_boot.boot, next_boot.serial, next_boot.name,
                          next_boot.power_on, seen[0], seen[-1]]))
        """, "--eeprom", part))
    size, boot, serial, name, power_on, first, last = run.result()
    assert (size, boot, serial, name, power_on) == (16384, "firmware", "RIG1", "bench 2",
                                                     {"B0": 1, "B1": 0})
    assert first[0] == "reading" and last[0] == "reading back" and last[1] == last[2]
    assert eeprom_writes(run)[0].sent == b"\xFF"  # byte 0 first, to a value that boots nothing

    # The next run powers the board up from the part the file kept.
    after = expect_success(run_on_board("""
        import json
        listed = fx2control.list_boards()
        with fx2control.open(board="serial:RIG1", mode=None) as b:
            info = b.eeprom_info()
            print(json.dumps([[tuple(entry) for entry in listed], repr(b), info.size,
                              info.took_settings, b.state().outputs]))
        """, "--eeprom", part))
    assert after.result() == [[[0, "1-1", 0x04B4, 0x8613, "fx2-control board", "RIG1",
                                "bench 2"]],
                              "<fx2control.Board at 1-1 serial='RIG1' open>", 16384, True,
                              [0, 0x03, 0, 0, 0]]


def test_what_would_be_wrong_is_refused_before_a_byte_is_written(part):
    firmware = str(firmware_image())
    run = expect_each_call_raises([
        ("b.eeprom_flash(serial='RIG1', firmware=f)", "ValueError",
         "eeprom_flash() overwrites what the board's EEPROM holds: pass backup="),
        ("b.eeprom_erase(backup=backup, force=True)", "ValueError", "not both"),
        ("b.eeprom_flash(serial='S' * 127, firmware=f, force=True)", "ValueError",
         "is too long for a USB string: 127 UTF-16 units, 126 at most"),
        ("b.eeprom_flash(serial='RIG 1', firmware=f, force=True)", "ValueError",
         "holds a character a device name would not keep"),
        ("b.eeprom_flash(power_on={'B0': 2}, firmware=f, force=True)", "ValueError",
         "2 is no level at power-up for 'B0'"),
        ("b.eeprom_flash(power_on={'Z9': 1}, firmware=f, force=True)", "ValueError",
         "'Z9' is no line"),
        ("b.eeprom_write(b':020000', force=True)", "ValueError",
         "no boot image: its first byte is 0x3A"),
        ("b.eeprom_write(backup[:100] + b'x', backup=backup)", "ValueError",
         "no boot image"),
        ("b.eeprom_erase(backup=backup[:-1] + b'x')", "ValueError",
         "the backup is not this board's EEPROM as it is now: byte 0x3FFF differs"),
        ("b.eeprom_read(16380, 8)", "ValueError", "reach past the end of the board's EEPROM"),
        ("b.eeprom_flash(firmware='/nonexistent.ihx', force=True)", "ValueError",
         "cannot read the firmware /nonexistent.ihx: No such file or directory"),
    ], f"""
        b = fx2control.open(mode=None)
        f = {firmware!r}
        backup = b.eeprom_read()
        """, options=("--eeprom", part))
    assert eeprom_writes(run) == []


def test_an_exception_of_the_progress_callable_comes_after_the_whole_write(part):
    run = expect_success(run_on_board("""
        import json
        def stop(doing, done, total):
            raise KeyboardInterrupt
        with fx2control.open(mode=None) as b:
            try:
                b.eeprom_erase(force=True, progress=stop)
            except KeyboardInterrupt:
                print(json.dumps([b.eeprom_next_boot().boot, b.eeprom_verify(b"\\xFF" * 16384)]))
        """, "--eeprom", part))
    assert run.result() == ["blank", True]


def test_an_image_is_made_and_described_without_a_board():
    firmware = str(firmware_image())
    run = expect_success(run_on_board(f"""
        import json
        image = fx2control.build_image(serial="RIG1", power_on={{"D7": True, "A3": "input"}},
                                       firmware={firmware!r})
        described = fx2control.describe_image(image)
        broken = fx2control.describe_image(image[:200])
        print(json.dumps([image[0], image[7], described.boot, described.length == len(image),
                          described.serial, described.name, described.power_on, broken.boot,
                          broken.reason, fx2control.describe_image(b"").boot]))
        """))
    assert run.result() == [0xC2, 0x41, "firmware", True, "RIG1", "", {"D7": 1}, "broken",
                            "record 1, at byte 8, runs past the end of the contents", "blank"]
