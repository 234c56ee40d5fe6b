"""The module against the board's own firmware, run in a simulated chip behind the virtual board."""

import pytest

from conftest import MODE, READ, WRITE, expect_success, firmware_image, run_on_board


@pytest.mark.skipif(not firmware_image().exists(),
                    reason="the firmware is not built (no sdcc or s51)")
def test_requests_reach_the_firmware_and_its_port_latches():
    run = expect_success(run_on_board("""
        with fx2control.open() as b:
            b.write('B', 0x1F)
            b.write('D', 200)
            print(b.read('A'), b.read('B'))
        """, "--firmware", str(firmware_image()), "--port-a", "5A"))
    assert run.printed == [f"{0x5A} {0x1F}"]
    requests = run.requests()
    assert [(r.code, r.index, r.value, r.outcome) for r in requests] == [
        (MODE, 0, 0x0954, "54 09"), (WRITE, 1, 0x1F, "00 00"), (WRITE, 3, 200, "00 00"),
        (READ, 0, 0, "5A 00"), (READ, 1, 0, "1F 00")]
    assert (requests[-1].port_b, requests[-1].port_d) == (0x1F, 200)
