"""Two programs changing pins of one port at once, each through its own open of the board: the
board changes each port in one step, so neither undoes the other's change, on the board model
and on the firmware in a simulated chip."""

import pytest

from conftest import CHANGE, FEATURES, MODE, expect_success, firmware_image, run_on_board

# One program sets B0 on and off and ends with it off; the other flips B1 an even number of
# times. Port B must end at 0x00; a read and a write from the host would let one program write
# back the other's pin as it read it, and B would end at 0x01 or 0x02. The programs open the
# board one after the other (two at once can fail to start libusb under the emulation, whose
# uevents one process at a time sets up), then change their pins at once.
HAMMERING = """
    import subprocess, sys
    opened = "b = fx2control.open()\\nprint('open', flush=True)\\ninput()\\n"
    setting = (f"for i in range({rounds}):\\n"
               f"    b.set(B0=(i + 1) % 2 if i < {rounds} - 1 else 0)\\n")
    flipping = (f"for i in range({rounds}):\\n"
                f"    b.toggle('B1')\\n")
    programs = []
    for body in (setting, flipping):
        programs.append(subprocess.Popen(
            [sys.executable, "-c", "import fx2control\\n" + opened + body],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True))
        programs[-1].stdout.readline()
    for program in programs:
        program.stdin.write("go\\n")
        program.stdin.flush()
    print([program.wait() for program in programs], hex(fx2control.open().read('B')))
    """


@pytest.mark.parametrize("board, rounds", [
    ([], 1000),
    (["--firmware", str(firmware_image())], 300),
], ids=["model", "firmware"])
def test_two_programs_changing_one_port_lose_nothing(board, rounds):
    if board and not firmware_image().exists():
        pytest.skip("the firmware is not built (no sdcc or s51)")
    run = expect_success(run_on_board(HAMMERING.format(rounds=rounds), *board, timeout=120))
    assert run.printed == ["[0, 0] 0x0"], run.stderr
    # Port B was changed on the board alone, never read and written back from the host (the
    # last request is the read of the end).
    port_b = [code for code, index, _ in run.wire()[:-1] if index == 1]
    assert set(port_b) == {CHANGE} and len(port_b) == 2 * rounds
    assert {code for code, _, _ in run.wire()} == {MODE, FEATURES, CHANGE, 3}
