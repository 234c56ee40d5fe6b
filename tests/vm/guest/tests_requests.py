"""The board's own requests through the kernel, as any libusb program makes them (pyusb): version
2's data stages to the board pass gadgetfs to the board, and its state comes back whole."""

from guest_board import Board, check, run

PYTHON = "/usr/bin/python3"

REQUESTS = (
    "import usb.core\n"
    "board = usb.core.find(idVendor=0x04b4, idProduct=0x8613)\n"
    "print(bytes(board.ctrl_transfer(0xC0, 4, 0, 0, 4)).hex(' '))\n"
    "board.ctrl_transfer(0xC0, 0, 0x0954, 0, 2)\n"
    "board.ctrl_transfer(0x40, 5, 0, 1, bytes([0x81, 0x00, 0x02]))\n"
    "board.ctrl_transfer(0x40, 6, 0, 1, bytes([0x0F, 0x00]))\n"
    "print(bytes(board.ctrl_transfer(0xC0, 7, 0, 0, 64)).hex(' '))\n"
    "try:\n"
    "    board.ctrl_transfer(0xC0, 7, 0, 0, 16)\n"
    "except usb.core.USBError as error:\n"
    "    print('refused', error.errno)\n")


def version_2_requests():
    with Board("--port-a", "5A") as board:
        board.device()
        printed = run([PYTHON, "-c", REQUESTS], check_status=0).stdout.splitlines()
        check(printed == ["02 00 0f 00", "5a 8f 00 00 00 00 83 00 00 00 00 f0 ff ff ff 54 09",
                          "refused 32"],
              "the features, the state after the pin changes or the short state read differ")
        check(any("CHANGE_PINS [81 00 02] -> (no data)" in line for line in board.requests()),
              "the board's log has no pin change with the masks sent")


TESTS = [("version_2_requests_pass_the_kernel", version_2_requests, 60)]
