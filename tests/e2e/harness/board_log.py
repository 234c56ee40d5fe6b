"""Reads the virtual board's request log: one line for each request the board received."""

import re
from dataclasses import dataclass
from pathlib import Path

# The request numbers come from the board's protocol header, the one statement of them.
_PROTOCOL_HEADER = Path(__file__).resolve().parents[3] / "protocol" / "board_protocol.h"


def _protocol_constants(header):
    """Every `#define NAME NUMBER` of the header, as numbers."""
    constants = {}
    for match in re.finditer(r"^#define (BOARD_\w+) (0x[0-9A-Fa-f]+|\d+)\b",
                             header.read_text(), re.MULTILINE):
        constants[match[1]] = int(match[2], 0)
    return constants


PROTOCOL = _protocol_constants(_PROTOCOL_HEADER)

# As fx2-virtual-board prints them, for example
# "request 1: C0 00 0954 0000 0002 MODE -> 54 09 | mode=0954 PA=5A/00 PB=00 PC=00 PD=00 PE=00";
# with --boards N (N > 1) each line starts with its board's number: "board 2: request 1: ...".
# A data stage to the board follows the name ("CHANGE_PINS [00 F0 00]", a long one cut with
# "..."), and output enables that are not the mode word's end the line ("OE=00/F0/FF/FF/FF").
_HEX2 = "[0-9A-F]{2}"
_HEX4 = "[0-9A-F]{4}"
_REQUEST_LINE = re.compile(
    rf"^(?:board (?P<board>\d+): )?"
    rf"request (?P<number>\d+): (?P<type>{_HEX2}) (?P<code>{_HEX2}) (?P<value>{_HEX4}) "
    rf"(?P<index>{_HEX4}) (?P<length>{_HEX4}) \S+(?: \[(?P<sent>{_HEX2}(?: {_HEX2})*)(?: \.\.\.)?\])? "
    rf"-> (?P<outcome>.+?) \| mode={_HEX4} "
    rf"PA=(?P<a>{_HEX2})/{_HEX2} PB=(?P<b>{_HEX2}) PC={_HEX2} PD=(?P<d>{_HEX2}) PE={_HEX2}"
    rf"(?: OE=(?P<oe>{_HEX2}(?:/{_HEX2}){{4}}))?$")

STALL = "STALL"
NO_ANSWER = "NO ANSWER"

MODE_REQUEST = PROTOCOL["BOARD_MODE_REQUEST"]
WRITE_PORT_REQUEST = PROTOCOL["BOARD_WRITE_PORT_REQUEST"]
READ_PORT_REQUEST = PROTOCOL["BOARD_READ_PORT_REQUEST"]
FEATURES_REQUEST = PROTOCOL["BOARD_FEATURES_REQUEST"]
CHANGE_PINS_REQUEST = PROTOCOL["BOARD_CHANGE_PINS_REQUEST"]
SET_DIRECTIONS_REQUEST = PROTOCOL["BOARD_SET_DIRECTIONS_REQUEST"]
READ_STATE_REQUEST = PROTOCOL["BOARD_READ_STATE_REQUEST"]


@dataclass(frozen=True)
class BoardRequest:
    board: int  # 1 for the only board
    number: int
    request_type: int
    code: int
    value: int
    index: int
    outcome: str
    port_a: int
    port_b: int
    port_d: int
    sent: bytes = b""  # the first bytes of a data stage to the board

    @property
    def is_vendor(self):
        """One of the board's own requests, not a standard one such as GET_DESCRIPTOR."""
        return self.request_type & 0x60 == 0x40


def requests(lines, board=None):
    """The requests in the log's lines; only those of one board when board (from 1) is given."""
    found = []
    for line in lines:
        match = _REQUEST_LINE.match(line)
        if match and (board is None or int(match["board"] or 1) == board):
            found.append(BoardRequest(
                board=int(match["board"] or 1),
                number=int(match["number"]), request_type=int(match["type"], 16),
                code=int(match["code"], 16),
                value=int(match["value"], 16), index=int(match["index"], 16),
                outcome=match["outcome"], port_a=int(match["a"], 16),
                port_b=int(match["b"], 16), port_d=int(match["d"], 16),
                sent=bytes.fromhex(match["sent"] or "")))
    return found
