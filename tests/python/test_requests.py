"""Each call of fx2control, as the board receives it: one request each, through the library."""

import textwrap

import pytest

from conftest import (MODE, OPEN_DEVICE_FILES, READ, WRITE, expect_success, run_on_board,
                      script_environment)


def test_each_call_sends_its_one_request():
    run = expect_success(run_on_board("""
        b = fx2control.open()
        print(b.write('B', 0x1F))
        b.write('d', 200)
        b.write(4, 0)
        print(b.read('A'), b.read('a'), b.read(1), b.read(3))
        print(hex(b.set_mode(0x0000)))
        print(repr(b))
        b.close()
        print(repr(b))
        """, "--port-a", "5A"))
    # repr says which board it is, by where it is plugged in, also once closed.
    assert run.printed == ["None", "90 90 31 200", "0x0", "<fx2control.Board at 1-1 open>",
                           "<fx2control.Board at 1-1 closed>"]
    assert run.wire() == [(MODE, 0, 0x0954),
                          (WRITE, 1, 0x1F), (WRITE, 3, 200), (WRITE, 4, 0),
                          (READ, 0, 0), (READ, 0, 0), (READ, 1, 0), (READ, 3, 0),
                          (MODE, 0, 0x0000)]


@pytest.mark.parametrize("call, wire", [
    ("fx2control.open()", [(MODE, 0, 0x0954)]),
    ("fx2control.open(mode=0x0955)", [(MODE, 0, 0x0955)]),
    ("fx2control.open(None, 0)", [(MODE, 0, 0)]),
    ("fx2control.open(mode=None)", []),
])
def test_open_sends_the_mode_word_it_is_given(call, wire):
    run = expect_success(run_on_board(f"{call}.close()"))
    assert run.wire() == wire


def test_read_returns_the_value_as_the_window_computes_it():
    # The board's answer is two bytes, low first; our boards' high byte is 0.
    run = expect_success(run_on_board("""
        with fx2control.open() as b:
            print(b.read('A'))
        """, "--port-a", "FF"))
    assert run.printed == ["255"]
    assert run.requests()[-1].outcome == "FF 00"


LISTED = "import json; print(json.dumps([list(info) for info in fx2control.list_boards()]))"


def test_list_boards_sends_no_request_of_the_boards_own():
    run = expect_success(run_on_board(LISTED))
    assert run.result() == [[0, "1-1", 0x04B4, 0x8613, "fx2-control board", None, None]]
    assert run.wire() == []


@pytest.mark.parametrize("options, ids, listed", [
    (["--blank"], None, [[0, "1-1", 0x04B4, 0x8613, "", None, None]]),
    (["--deny-permission"], None, [[0, "1-1", 0x04B4, 0x8613, None, None, None]]),
    (["--usb-id", "1234:5678"], None, []),
    (["--usb-id", "1234:5678"], "1234:5678",
     [[0, "1-1", 0x1234, 0x5678, "fx2-control board", None, None]]),
], ids=["blank chip: no product string", "may not be opened: unread", "other IDs",
        "other IDs, listed in FX2_CONTROL_USB_IDS"])
def test_list_boards_shows_what_each_board_says_of_itself(options, ids, listed):
    env = script_environment(**({"FX2_CONTROL_USB_IDS": ids} if ids else {}))
    assert expect_success(run_on_board(LISTED, *options, env=env)).result() == listed


@pytest.mark.parametrize("open_and_close", [
    """
    b = fx2control.open(mode=None)
    during = open_device_files()
    b.close()
    b.close()
    """,
    """
    with fx2control.open(mode=None) as b:
        during = open_device_files()
    """,
    """
    try:
        with fx2control.open(mode=None) as b:
            during = open_device_files()
            raise KeyError
    except KeyError:
        pass
    """,
    """
    b = fx2control.open(mode=None)
    during = open_device_files()
    del b
    """,
], ids=["close twice", "with", "with that raises", "collected"])
def test_the_board_is_closed_by_close_with_and_collection(open_and_close):
    script = (textwrap.dedent(OPEN_DEVICE_FILES) + textwrap.dedent(open_and_close) +
              "print(before, during, open_device_files())")
    run = expect_success(run_on_board(script))
    before, during, after = map(int, run.printed[-1].split())
    assert (during, after) == (before + 1, before)
    assert run.wire() == []
