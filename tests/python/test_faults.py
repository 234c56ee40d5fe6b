"""A board that refuses, does not answer or is unplugged: what a script sees, what the board
receives, and that the board is usable again where it can be."""

import time

from conftest import MODE, NO_ANSWER, READ, STALL, WRITE, expect_success, run_on_board


def test_after_a_stall_or_no_answer_the_next_request_gets_through():
    run = expect_success(run_on_board("""
        b = fx2control.open()
        for fault in (fx2control.Refused, fx2control.NoAnswer):
            try:
                b.read('A')
            except fault:
                print(fault.__name__)
            print(b.read('A'))
        """, "--port-a", "5A", "--fault", "2:stall", "--fault", "4:no-answer"))
    assert run.printed == ["Refused", "90", "NoAnswer", "90"]
    assert [(r.code, r.outcome) for r in run.requests()] == [
        (MODE, "54 09"), (READ, STALL), (READ, "5A 00"), (READ, NO_ANSWER), (READ, "5A 00")]


def test_a_stalled_mode_word_fails_the_open_and_closes_the_board():
    run = expect_success(run_on_board("""
        try:
            fx2control.open()
        except fx2control.Refused:
            print("refused")
        with fx2control.open() as b:
            b.write('B', 1)
        """, "--fault", "1:stall"))
    assert run.printed == ["refused"]
    assert run.wire() == [(MODE, 0, 0x0954), (MODE, 0, 0x0954), (WRITE, 1, 1)]


def test_unplugged_during_a_loop_every_later_call_raises_gone_and_sends_nothing():
    run = expect_success(run_on_board("""
        b = fx2control.open(mode=None)
        reads = 0
        try:
            while True:
                b.read('A')
                reads += 1
        except fx2control.Gone:
            print("gone after", reads)
        for call in (lambda: b.read('A'), lambda: b.write('B', 1), lambda: b.set_mode(0)):
            try:
                call()
            except fx2control.Gone as error:
                print(error.code)
        b.close()
        try:
            fx2control.open()
        except fx2control.NoBoard:
            print("no board")
        """, "--unplug-after", "3"))
    assert run.printed == ["gone after 3", "-6", "-6", "-6", "no board"]
    assert run.wire() == [(READ, 0, 0)] * 3


def test_unplugged_from_the_terminal_then_plugged_in_again(interactive):
    script = interactive("""
        import time
        b = fx2control.open(mode=None)
        print("reading")
        try:
            while True:
                b.read('A')
                time.sleep(0.01)
        except fx2control.Gone as error:
            print("gone:", error.reason)
        b.close()
        print("closed")
        deadline = time.monotonic() + 10
        while True:
            try:
                b = fx2control.open()
                break
            except fx2control.NoBoard:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        print(hex(b.read('A')))
        """, "--port-a", "A5")
    script.wait_for("reading")
    time.sleep(0.2)
    script.type("unplug")
    script.wait_for("closed")
    script.type("plug")
    run = script.finish()
    assert run.returncode == 0, run.stderr
    assert run.printed[1].startswith("gone: ") and "unplugged" in run.printed[1]
    assert run.printed[-1] == "0xa5"
    assert run.wire()[-2:] == [(MODE, 0, 0x0954), (READ, 0, 0)]
