"""Two boards on one bus: listed, and each chosen by its index or its path, the other left alone."""

from conftest import MODE, READ, WRITE, expect_success, run_on_board, script_environment


def test_two_boards_listed_and_driven_by_index_and_by_path():
    run = expect_success(run_on_board("""
        import json
        listed = [[info.index, info.path, info.product] for info in fx2control.list_boards()]
        with fx2control.open(board=1) as second, fx2control.open(board='1-1') as first:
            second.write('B', 0x22)
            first.write('B', 0x11)
            print(json.dumps([listed, first.read('B'), second.read('B'), repr(first),
                              repr(second)]))
        """, "--boards", "2"))
    assert run.result() == [[[0, "1-1", "fx2-control board"], [1, "1-2", "fx2-control board"]],
                            0x11, 0x22, "<fx2control.Board at 1-1 open>",
                            "<fx2control.Board at 1-2 open>"]
    assert run.wire(board=1) == [(MODE, 0, 0x0954), (WRITE, 1, 0x11), (READ, 1, 0)]
    assert run.wire(board=2) == [(MODE, 0, 0x0954), (WRITE, 1, 0x22), (READ, 1, 0)]


def test_without_a_board_argument_the_environment_chooses():
    run = expect_success(run_on_board("fx2control.open(mode=None).write('B', 7)", "--boards", "2",
                                      env=script_environment(FX2_CONTROL_BOARD="1-2")))
    assert run.wire(board=1) == []
    assert run.wire(board=2) == [(WRITE, 1, 7)]


def test_a_board_that_is_not_there_is_named_as_the_script_chose_it():
    run = expect_success(run_on_board("""
        for board in ('1-3', 2):
            try:
                fx2control.open(board=board)
            except fx2control.NoBoard as error:
                print(error.reason)
        """, "--boards", "2"))
    assert len(run.printed) == 2
    assert run.printed == ["no board at 1-3 (2 boards attached: 0 at 1-1, 1 at 1-2)",
                           "no board at index 2 (2 boards attached: 0 at 1-1, 1 at 1-2)"]
    assert run.wire() == []
