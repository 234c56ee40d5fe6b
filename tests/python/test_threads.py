"""Requests let the GIL go while they wait for the board, and a board takes several threads."""

import os
import subprocess
import textwrap

import pytest

from conftest import (MODE, NO_ANSWER, OPEN_DEVICE_FILES, READ, RUN_TIMEOUT, expect_success,
                      run_on_board, script_command, script_environment)

# A thread that counts while the main thread waits for a board that never answers (the driver
# gives up after 1 s). Holding the GIL through the wait would leave it at most one tick.
TICKS_DURING_A_WAIT = """
    import threading, time
    ticks = 0
    stop = threading.Event()
    def tick():
        global ticks
        while not stop.is_set():
            ticks += 1
            time.sleep(0.005)
    ticker = threading.Thread(target=tick)
    b = fx2control.open(mode=None)
    ticker.start()
    time.sleep(0.05)
    before = ticks
    try:
        {call}
    except fx2control.NoAnswer:
        during = ticks - before
    stop.set()
    ticker.join()
    print(during)
    """


@pytest.mark.parametrize("call", ["b.read('A')", "b.write('B', 1)", "b.set_mode(0x0954)"])
def test_another_thread_runs_while_a_request_waits_for_the_board(call):
    run = expect_success(run_on_board(TICKS_DURING_A_WAIT.format(call=call),
                                      "--fault", "1:no-answer"))
    assert run.requests()[0].outcome == NO_ANSWER
    # About 200 at 5 ms each; far fewer would still show the GIL was let go.
    assert int(run.printed[-1]) >= 20


def test_two_threads_on_one_board_take_turns():
    run = expect_success(run_on_board("""
        import threading
        b = fx2control.open()
        values = []
        def read_many():
            values.extend(b.read('A') for _ in range(50))
        threads = [threading.Thread(target=read_many) for _ in range(2)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        print(len(values), set(values))
        """, "--port-a", "3C"))
    assert run.printed == ["100 {60}"]
    assert run.wire() == [(MODE, 0, 0x0954)] + [(READ, 0, 0)] * 100


def test_closing_while_another_thread_waits_lets_its_request_finish_first():
    run = expect_success(run_on_board(textwrap.dedent(OPEN_DEVICE_FILES) + textwrap.dedent("""
        import threading, time
        b = fx2control.open(mode=None)
        outcome = []
        def wait_for_the_board():
            try:
                b.read('A')
            except fx2control.NoAnswer:
                outcome.append("no answer")
        waiter = threading.Thread(target=wait_for_the_board)
        waiter.start()
        time.sleep(0.2)
        b.close()
        print("closed:", b.closed)
        try:
            b.read('A')
        except ValueError:
            print("read after close: ValueError")
        still_open = open_device_files()
        waiter.join()
        print(outcome, still_open - before, open_device_files() - before)
        """), "--fault", "1:no-answer"))
    # The board stays open until the waiting request is over, and is closed then.
    assert run.printed == ["closed: True", "read after close: ValueError", "['no answer'] 1 0"]
    assert [(r.code, r.outcome) for r in run.requests()] == [(READ, NO_ANSWER)]


# The library's load of the names file is held (a preloaded stand-in) until the main thread lets it
# go, which it can only do if the load let the GIL go: held with the GIL, the interpreter would
# wait for ever, and the run would time out.
HELD_NAMES_LOAD = """
    import os, threading
    entered, entering = os.pipe()
    hold, release = os.pipe()
    os.environ["FX2_HELD_LOAD_FDS"] = f"{entering},{hold}"
    outcome = []
    def open_with_names():
        try:
            fx2control.open(lines=%r)
        except fx2control.NoBoard:
            outcome.append("names loaded")
    opener = threading.Thread(target=open_with_names)
    opener.start()
    os.read(entered, 1)
    print("while loading")
    os.write(release, b"x")
    opener.join()
    print(*outcome)
    """


def test_another_thread_runs_while_the_names_file_loads(tmp_path):
    names = tmp_path / "lines.conf"
    names.write_text("relay1 = B0\n")
    preload = [os.environ.get("LD_PRELOAD"), os.environ["FX2_HELD_LINE_NAMES"]]
    env = script_environment(LD_PRELOAD=":".join(filter(None, preload)),
                             FX2_CONTROL_USB_IDS="0000:0001")
    run = subprocess.run(script_command(HELD_NAMES_LOAD % str(names)), env=env, text=True,
                         capture_output=True, timeout=RUN_TIMEOUT, stdin=subprocess.DEVNULL)
    assert (run.returncode, run.stdout.splitlines()) == (0, ["while loading", "names loaded"]), \
        run.stderr
