"""A Monitor waited for as Python programs wait: read() with a timeout, its descriptor beside a
script's own in select and in asyncio, a with block, and an Edge's wall-clock time."""

from conftest import CHANGE, FEATURES, MODE, READ, expect_success, run_on_board


def test_select_waits_for_its_descriptor_and_read_takes_each_edge_of_a_round():
    run = expect_success(run_on_board("""
        import json, select, time
        b = fx2control.open()
        with b.monitor('B0', 'B1', interval=0.02) as monitor:
            fd = monitor.fileno()
            started = time.monotonic()
            nothing = monitor.read(timeout=0.1)
            waited = time.monotonic() - started
            b.set(B0=1, B1=1)  # one change of port B: one round finds both edges
            readable = select.select([fd], [], [], 5)[0] == [fd]
            edges = []
            while (edge := monitor.read(timeout=0)) is not None:
                edges.append(edge)
            wall_clock = abs(edges[0].realtime_ns - time.time_ns()) < 5e9
            print(json.dumps([nothing, waited >= 0.1, readable, wall_clock,
                              [[*edge][1:] + [len(edge)] for edge in edges]]))
        try:
            monitor.fileno()
        except ValueError as error:
            print(error)
        print(monitor.closed, next(monitor, "spent"), b.get('B0'))
        """))
    assert run.printed[0] == '[null, true, true, true, [["B0", "rising", 3], ["B1", "rising", 3]]]'
    assert run.printed[1:] == ["the monitor is closed", "True spent 1"]
    wire = run.wire()
    assert wire[:3] == [(MODE, 0, 0x0954), (READ, 1, 0), (READ, 1, 0)]
    assert (FEATURES, 0, 0) in wire and (CHANGE, 1, "03 00 00") in wire
    assert {code for code, _, _ in wire} == {MODE, READ, FEATURES, CHANGE}


def test_asyncio_waits_for_its_descriptor():
    run = expect_success(run_on_board("""
        import asyncio

        async def main(b):
            loop = asyncio.get_running_loop()
            found = asyncio.Queue()
            with b.monitor('B0') as monitor:
                def take():
                    while (edge := monitor.read(timeout=0)) is not None:
                        found.put_nowait(edge)
                loop.add_reader(monitor.fileno(), take)
                loop.call_later(0.1, b.toggle, 'B0')
                edge = await asyncio.wait_for(found.get(), 10)
                loop.remove_reader(monitor.fileno())
            print(edge.line, edge.edge)

        with fx2control.open() as b:
            asyncio.run(main(b))
        """))
    assert run.printed == ["B0 rising"]
