"""What a script catches: the library's failures as fx2control.Error and its subclasses, with the
driver's sentence and the errno an OSError carries, and bad arguments as ValueError or TypeError
before anything is sent."""

import errno

import pytest

from conftest import expect_each_call_raises, expect_success, run_on_board, script_environment

CATCH = """
import json
try:
    {statement}
except fx2control.Error as error:
    print(json.dumps({{"class": type(error).__name__, "code": error.code, "reason": error.reason,
                      "str": str(error), "mro": [c.__name__ for c in type(error).__mro__],
                      "errno": error.errno}}))
"""


@pytest.mark.parametrize("options, statement, raised, code, error_number, builtin, says", [
    (["--no-board"], "fx2control.open()", "NoBoard", -2, errno.ENODEV, None, "no board attached"),
    (["--deny-permission"], "fx2control.open()", "AccessDenied", -3, errno.EACCES,
     "PermissionError", "permission"),
    (["--fault", "1:stall"], "fx2control.open()", "Refused", -4, errno.EPIPE, None,
     "sending the mode word 0x0954: the board refused it"),
    (["--fault", "2:no-answer"], "fx2control.open().read('A')", "NoAnswer", -5, errno.ETIMEDOUT,
     "TimeoutError", "did not answer"),
    (["--unplug-after", "1"], "fx2control.open().read('A')", "Gone", -6, errno.ENODEV, None,
     "unplugged"),
    # A failure without a class of its own is the base class, with its code and sentence.
    (["--fault", "2:short"], "fx2control.open().read('A')", "Error", -7, errno.EIO, None,
     "the board answered with 1 of the 2 bytes"),
], ids=["no board", "access denied", "stall", "no answer", "unplugged", "short reply"])
def test_each_failure_raises_its_class_with_the_drivers_reason(options, statement, raised, code,
                                                               error_number, builtin, says):
    run = expect_success(run_on_board(CATCH.format(statement=statement), *options))
    caught = run.result()
    assert (caught["class"], caught["code"], caught["errno"]) == (raised, code, error_number)
    assert says in caught["reason"]
    assert caught["str"] == caught["reason"]
    assert {"Error", "OSError"} <= set(caught["mro"])
    assert builtin is None or builtin in caught["mro"]
    # The reason reaches the script in the exception; the library prints nothing of its own.
    assert "fx2-control:" not in run.stderr


def test_a_malformed_board_in_the_environment_is_a_value_error():
    run = run_on_board("fx2control.open()", env=script_environment(FX2_CONTROL_BOARD="x-1"))
    assert run.returncode == 1
    assert "ValueError" in run.stderr and "x-1" in run.stderr


# Each bad call, on an open board, and what it raises; the board receives none of them.
BAD_CALLS = [
    ("b.read('F')", "ValueError", "'F' is no port"),
    ("b.read('AB')", "ValueError", "is no port"),
    ("b.read('')", "ValueError", "is no port"),
    ("b.read(5)", "ValueError", "5 is no port"),
    ("b.read(-1)", "ValueError", "is no port"),
    ("b.read(1.0)", "TypeError", "not float"),
    ("b.read(True)", "TypeError", "not bool"),
    ("b.read(None)", "TypeError", "not NoneType"),
    ("b.read(b'A')", "TypeError", "not bytes"),
    ("b.write('B', 256)", "ValueError", "256 is no byte"),
    ("b.write('B', -1)", "ValueError", "-1 is no byte"),
    ("b.write('B', 2 ** 70)", "ValueError", "is no byte"),
    ("b.write('B', 1.5)", "TypeError", "not float"),
    ("b.write('B', '1F')", "TypeError", "not str"),
    ("b.write('B', True)", "TypeError", "not bool"),
    ("b.write('F', 1)", "ValueError", "is no port"),
    ("b.write('B')", "TypeError", "a port and a value"),
    ("b.set_mode(0x2954)", "ValueError", "bit 13"),
    ("b.set_mode(0x10000)", "ValueError", "no mode word"),
    ("b.set_mode(-1)", "ValueError", "no mode word"),
    ("b.set_mode(None)", "TypeError", "not NoneType"),
    ("fx2control.open(board='1-x')", "ValueError", "board='1-x' is no board: expected"),
    ("fx2control.open(board='')", "ValueError", "is no board"),
    ("fx2control.open(board='1-1\\0')", "ValueError", "is no board"),
    ("fx2control.open(board=-1)", "ValueError", "board=-1 is no board"),
    ("fx2control.open(board=1.0)", "TypeError", "not float"),
    ("fx2control.open(board=True)", "TypeError", "not bool"),
    ("fx2control.open(mode=0x2000)", "ValueError", "bit 13"),
    ("fx2control.open(mode='0954')", "TypeError", "not str"),
    ("fx2control.open(port='A')", "TypeError", "port"),
    ("closed.read('A')", "ValueError", "closed"),
    ("closed.write('B', 1)", "ValueError", "closed"),
    ("closed.set_mode(0x0954)", "ValueError", "closed"),
    ("closed.__enter__()", "ValueError", "closed"),
]


def test_bad_arguments_and_closed_boards_raise_before_anything_is_sent():
    run = expect_each_call_raises(BAD_CALLS, """
        b = fx2control.open(mode=None)
        closed = fx2control.open(mode=None)
        closed.close()
        """)
    assert run.wire() == []
