"""Lines and edges from Python: get, set, toggle and directions as the board receives them (one
request a port, its other pins kept; a read and a write on a three-request board), names from
lines.conf or open(lines=...), bad input sending nothing, and monitor's edges driven from the
launcher's terminal, ended by close() from another thread, by Ctrl-C and by a failed read."""

import errno
import textwrap

import pytest

from conftest import (CHANGE, DIRECTIONS, FEATURES, MODE, OPEN_DEVICE_FILES, READ, STALL, STATE,
                      WRITE, expect_each_call_raises, expect_success, run_on_board,
                      script_environment)

NAMES = "relay1 = B0\nlamp = B1\nbutton = A3   # pulls A3 low while pressed\n"


@pytest.fixture
def names_env(tmp_path):
    """The environment with NAMES as the configuration folder's lines.conf; another file,
    other.conf, beside it."""
    (tmp_path / "fx2-control").mkdir()
    (tmp_path / "fx2-control" / "lines.conf").write_text(NAMES)
    (tmp_path / "other.conf").write_text("pump = C2\n")
    return script_environment(XDG_CONFIG_HOME=str(tmp_path))


# Port A's pins are 5A (A1, A3, A4 and A6 high). Each case: what the script does on a board
# opened as given, what its last call returns, and the requests after open's. A change of pins
# shows its set, clear and toggle masks, a change of directions its mask and outputs.
WIRE_CASES = [
    ("", "b.get('A3')", 1, [(READ, 0, 0)]),
    ("", "b.get('a3', 'relay1', 'A0', 'C7', 'button')",
     {"a3": 1, "relay1": 0, "A0": 0, "C7": 0, "button": 1},
     [(FEATURES, 0, 0), (STATE, 0, 0)]),
    ("", "b.write('B', 0x3C); b.set(relay1=1, D7=True, lamp=0, B7=1)", None,
     [(WRITE, 1, 0x3C), (FEATURES, 0, 0), (CHANGE, 1, "81 02 00"), (CHANGE, 3, "80 00 00")]),
    ("", "b.write('B', 0x80); b.set({'B0': 1}, b1=True, E0=0); b.get('B0', 'B1', 'B7', 'E0')",
     {"B0": 1, "B1": 1, "B7": 1, "E0": 0},
     [(WRITE, 1, 0x80), (FEATURES, 0, 0), (CHANGE, 1, "03 00 00"), (CHANGE, 4, "00 01 00"),
      (STATE, 0, 0)]),
    ("", "b.write('B', 0x0F); b.write('E', 0x81); b.toggle('B0', 'E7', 'lamp')", None,
     [(WRITE, 1, 0x0F), (WRITE, 4, 0x81), (FEATURES, 0, 0), (CHANGE, 1, "00 00 03"),
      (CHANGE, 4, "00 00 80")]),
    # Single pins' directions: A3 an output beside port A's inputs, B0 an input of port B.
    ("", "b.set_direction(A3='output', B0='input'); b.set(A3=0); "
         "b.direction('A3', 'A1', 'relay1', 'B1')",
     {"A3": "output", "A1": "input", "relay1": "input", "B1": "output"},
     [(FEATURES, 0, 0), (DIRECTIONS, 0, "08 08"), (DIRECTIONS, 1, "01 00"),
      (CHANGE, 0, "00 08 00"), (STATE, 0, 0)]),
    # Without a mode word the library knows no direction: the board's state says them.
    ("mode=None", "b.set_direction(A0='output'); b.set(A0=1); b.state()",
     [[0x5B, 0xFF, 0xFF, 0xFF, 0xFF], [0x01, 0, 0, 0, 0], [0x01, 0, 0, 0, 0], 0],
     [(FEATURES, 0, 0), (DIRECTIONS, 0, "01 01"), (CHANGE, 0, "01 00 00"), (STATE, 0, 0)]),
    # The file open() names stands in for lines.conf.
    ("lines=names_dir + '/other.conf'", "b.set(pump=1); b.get('pump')", 1,
     [(FEATURES, 0, 0), (CHANGE, 2, "04 00 00"), (READ, 2, 0)]),
]


@pytest.mark.parametrize("opened, calls, returned, wire", WIRE_CASES)
def test_each_call_sends_one_request_a_port(names_env, opened, calls, returned, wire):
    *steps, last = calls.split("; ")
    script = ("import json, os\n"
              "names_dir = os.environ['XDG_CONFIG_HOME']\n"
              f"b = fx2control.open({opened})\n" +
              "".join(f"{step}\n" for step in steps) +
              f"print(json.dumps({last}))\n")
    run = expect_success(run_on_board(script, "--port-a", "5A", env=names_env))
    assert run.result() == returned
    opening = [] if opened == "mode=None" else [(MODE, 0, 0x0954)]
    assert run.wire() == opening + wire


def test_a_three_request_board_reads_and_writes_and_refuses_what_it_does_not_offer():
    # The board refuses the question what it offers (the third request), as one does that knows
    # the window's three requests alone.
    run = expect_success(run_on_board("""
        b = fx2control.open()
        b.write('B', 0x80)
        print(sorted(b.offers()))
        b.set(B0=1)
        b.toggle('B7')
        print(b.get('B0', 'A3'))
        for call in (b.state, lambda: b.set_direction(B0='input'), lambda: b.direction('B0')):
            try:
                call()
            except fx2control.Refused as error:
                print(type(error).__name__, error.errno, error.reason)
        """, "--port-a", "08", "--fault", "3:stall"))
    assert run.printed == [
        "[]", "{'B0': 1, 'A3': 1}",
        f"NotOffered {errno.EOPNOTSUPP} reading the board's state: the board's firmware does "
        "not offer reading the whole board at once; load fx2-control's firmware",
        f"NotOffered {errno.EOPNOTSUPP} setting the directions of port B: the board's firmware "
        "does not offer per-line directions; load fx2-control's firmware",
        f"NotOffered {errno.EOPNOTSUPP} reading the board's state: the board's firmware does "
        "not offer reading the whole board at once; load fx2-control's firmware"]
    assert run.wire() == [(MODE, 0, 0x0954), (WRITE, 1, 0x80), (FEATURES, 0, 0),
                          (READ, 1, 0), (WRITE, 1, 0x81), (READ, 1, 0), (WRITE, 1, 0x01),
                          (READ, 1, 0), (READ, 0, 0)]


# Each bad call, on a board opened with the mode word 0x0954 and lines.conf's names, and what it
# raises; the board receives none of them (only the read at the start of a monitor they use).
BAD_CALLS = [
    ("b.get('relay9')", "ValueError", "'relay9' is no line: expected A0 to E7"),
    ("b.get('B8')", "ValueError", "'B8' is no line"),
    ("b.get('Relay1')", "ValueError", "or a name of "),
    ("b.get('A3\\0')", "ValueError", "is no line"),
    ("b.get(3)", "TypeError", "not int"),
    ("b.get()", "TypeError", "at least one line"),
    ("b.set(B0=2)", "ValueError", "2 is no level for 'B0'"),
    ("b.set(B1=1, B0=-1)", "ValueError", "-1 is no level for 'B0'"),
    ("b.set(B0=1.0)", "TypeError", "not float"),
    ("b.set(B0='on')", "TypeError", "not str"),
    ("b.set(relay1=1, B0=0)", "ValueError", "line B0 named twice: 'relay1' and 'B0'"),
    ("b.set({'B0': 1}, b0=1)", "ValueError", "named twice"),
    ("b.set({1: 1})", "TypeError", "a line is a str"),
    ("b.set([('B0', 1)])", "TypeError", "not list"),
    ("b.set()", "TypeError", "at least one line"),
    ("b.set(B0=1, A3=1)", "ValueError",
     "line A3 is an input: setting it would change no pin (make it an output first)"),
    ("b.toggle('button')", "ValueError", "line A3 is an input: toggling it would change no pin"),
    ("b.set_direction(B0='out')", "ValueError", "'out' is no direction for 'B0'"),
    ("b.set_direction(B0=1)", "TypeError", "'input' or 'output', not int"),
    ("b.set_direction(relay1='input', B0='output')", "ValueError", "named twice"),
    ("b.set_direction()", "TypeError", "at least one line"),
    ("b.direction()", "TypeError", "at least one line"),
    ("b.direction('B9')", "ValueError", "'B9' is no line"),
    ("b.toggle('B0', 'b0')", "ValueError", "named twice"),
    ("b.monitor('A3', 'button')", "ValueError", "line A3 named twice"),
    ("b.monitor('A3', edges='up')", "ValueError", "'both', 'rising' or 'falling'"),
    ("b.monitor('A3', edges=1)", "TypeError", "not int"),
    ("b.monitor('A3', interval=-0.01)", "ValueError", "interval=-0.01 is no period"),
    ("b.monitor('A3', debounce=float('nan'))", "ValueError", "is no period"),
    ("b.monitor('A3', interval='10ms')", "TypeError", "not str"),
    ("b.monitor('A3', count=1)", "TypeError", "unexpected keyword argument 'count'"),
    ("b.monitor()", "TypeError", "at least one line"),
    ("monitor.read(timeout=-1)", "ValueError", "timeout=-1 is no period"),
    ("monitor.read(timeout='1s')", "TypeError", "timeout is in seconds"),
    ("closed.get('A3')", "ValueError", "closed"),
    ("closed.set(B0=1)", "ValueError", "closed"),
    ("closed.toggle('B0')", "ValueError", "closed"),
    ("closed.monitor('A3')", "ValueError", "closed"),
    ("closed.direction('A3')", "ValueError", "closed"),
    ("closed.state()", "ValueError", "closed"),
    ("closed.info()", "ValueError", "closed"),
    ("fx2control.open(lines=names_dir + '/missing.conf')", "FileNotFoundError",
     "[Errno 2] cannot read the line names: No such file or directory: '"),
    ("fx2control.open(lines=bad)", "ValueError", "bad.conf:2: "),
]


def test_bad_lines_levels_and_names_raise_before_anything_is_sent(names_env, tmp_path):
    (tmp_path / "bad.conf").write_text("relay1 = B0\n9relay = B1\n")
    run = expect_each_call_raises(BAD_CALLS, """
        import os
        names_dir = os.environ["XDG_CONFIG_HOME"]
        bad = names_dir + "/bad.conf"
        b = fx2control.open()
        monitor = b.monitor('A3', interval=3600)
        closed = fx2control.open(mode=None)
        closed.close()
        """, env=names_env)
    assert run.wire() == [(MODE, 0, 0x0954), (READ, 0, 0)]  # the monitor's start


def test_a_bad_lines_conf_fails_the_first_line_call_not_the_open(names_env):
    conf = f"{names_env['XDG_CONFIG_HOME']}/fx2-control/lines.conf"
    with open(conf, "a") as names:
        names.write("relay one = B2\n")
    run = expect_success(run_on_board("""
        b = fx2control.open()
        b.write('B', 1)
        try:
            b.get('B0')
        except ValueError as error:
            print(error)
        """, env=names_env))
    assert run.printed == [f"{conf}:4: bad NAME 'relay one': letters, digits, '_' and '-', "
                           "not starting with a digit"]
    assert run.wire() == [(MODE, 0, 0x0954), (WRITE, 1, 1)]


def test_edges_typed_into_the_terminal_arrive_in_order_with_their_kind(interactive, names_env):
    script = interactive("""
        import json, time
        b = fx2control.open()
        edges = []
        monitor = b.monitor('button', 'A0')
        print("watching")
        for edge in monitor:
            print(edge.line, edge.edge)
            edges.append([*edge, time.monotonic_ns()])
            if len(edges) == 3:
                break
        time_ns, line, kind = edge
        print(json.dumps([edges, isinstance(edge, tuple), [time_ns, line, kind] == edges[-1][:3]]))
        """, "--port-a", "00", env=names_env)
    script.wait_for("watching")
    # Each change once the monitor has read the level before it, so that none falls between
    # two reads.
    script.type("a 08")
    script.wait_for("button rising")
    script.type("a 01")
    script.wait_for("A0 rising")
    run = script.finish()
    assert run.returncode == 0, run.stderr
    assert run.printed[1:4] == ["button rising", "button falling", "A0 rising"]
    edges, is_tuple, unpacked = run.result()
    assert is_tuple and unpacked
    times = [time_ns for time_ns, _, _, _ in edges]
    assert times == sorted(times)
    # On the monotonic clock: each before the script's own reading of it just after.
    assert all(time_ns <= seen for time_ns, _, _, seen in edges)
    assert {(code, index) for code, index, _ in run.wire()[1:]} == {(READ, 0)}


@pytest.mark.parametrize("closing, still_open", [("b.close()", 0), ("monitor.close()", 1)],
                         ids=["the board", "the monitor"])
@pytest.mark.parametrize("interval", [0, 0.01, 3600], ids=["always due", "on a beat",
                                                            "not due until closed"])
def test_close_from_another_thread_ends_a_waiting_monitor(interval, closing, still_open):
    run = expect_success(run_on_board(textwrap.dedent(OPEN_DEVICE_FILES) + textwrap.dedent(f"""
        import threading, time
        b = fx2control.open()
        monitor = b.monitor('A3', interval={interval})
        outcome = []
        def watch():
            try:
                outcome.extend(monitor)
                outcome.append("ended")
            except Exception as error:
                outcome.append(repr(error))
        watcher = threading.Thread(target=watch, daemon=True)
        watcher.start()
        time.sleep(0.3)
        # The board serves other threads while the monitor waits.
        b.toggle('B0')
        {closing}
        watcher.join(timeout=5)
        print(outcome, watcher.is_alive(), next(monitor, "spent"), monitor.closed,
              open_device_files() - before)
        """), "--port-a", "08"))
    assert run.printed == [f"['ended'] False spent True {still_open}"]
    wire = run.wire()
    assert (CHANGE, 1, "00 00 01") in wire
    if interval == 3600:
        # Only the read at the monitor's start: the next round was an hour away.
        assert wire == [(MODE, 0, 0x0954), (READ, 0, 0), (FEATURES, 0, 0), (CHANGE, 1, "00 00 01")]


@pytest.mark.parametrize("interval", [0, 0.01], ids=["always due", "on a beat"])
@pytest.mark.parametrize("send", [
    "signal.pthread_kill(main, signal.SIGINT)",
    "signal.raise_signal(signal.SIGINT)",
], ids=["into the wait", "on another thread"])
def test_ctrl_c_raises_keyboard_interrupt_and_ends_the_monitor(send, interval):
    run = expect_success(run_on_board(f"""
        import signal, threading
        b = fx2control.open()
        monitor = b.monitor('A3', interval={interval})
        main = threading.get_ident()
        threading.Timer(0.3, lambda: {send}).start()
        try:
            for edge in monitor:
                print("edge", edge)
            print("the loop ended")
        except KeyboardInterrupt:
            print("KeyboardInterrupt")
        print(next(monitor, "spent"), b.closed, b.get('A3'))
        """, "--port-a", "08"))
    assert run.printed == ["KeyboardInterrupt", "spent False 1"]


@pytest.mark.parametrize("script, options, printed, outcomes", [
    ("""
     b = fx2control.open(mode=None)
     monitor = b.monitor('A3', interval=0)
     try:
         for edge in monitor:
             print(edge)
     except fx2control.Gone:
         print("Gone")
     print(next(monitor, "spent"))
     """, ["--unplug-after", "3"], ["Gone", "spent"], [(READ, "08 00")] * 3),
    ("""
     b = fx2control.open()
     try:
         b.set(B0=1)
     except fx2control.Refused:
         print("Refused")
     """, ["--fault", "3:stall"], ["Refused"],
     [(MODE, "54 09"), (FEATURES, "02 00 0F 00"), (CHANGE, STALL)]),
], ids=["monitor, unplugged", "set, its change refused"])
def test_a_failed_request_raises_its_class_and_nothing_follows_it(script, options, printed,
                                                                  outcomes):
    run = expect_success(run_on_board(script, "--port-a", "08", *options))
    assert run.printed == printed
    assert [(r.code, r.outcome) for r in run.requests()] == outcomes
