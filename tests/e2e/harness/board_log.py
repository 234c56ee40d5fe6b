"""Reads the virtual board's request log: one line for each request the board received."""

import re
from dataclasses import dataclass

# As fx2-virtual-board prints them, for example
# "request 1: C0 00 0954 0000 0002 MODE -> 54 09 | mode=0954 PA=5A/00 PB=00 PC=00 PD=00 PE=00"
_HEX2 = "[0-9A-F]{2}"
_HEX4 = "[0-9A-F]{4}"
_REQUEST_LINE = re.compile(
    rf"^request (?P<number>\d+): (?P<type>{_HEX2}) (?P<code>{_HEX2}) (?P<value>{_HEX4}) "
    rf"(?P<index>{_HEX4}) (?P<length>{_HEX4}) \S+ -> (?P<outcome>.+?) \| mode={_HEX4} "
    rf"PA=(?P<a>{_HEX2})/{_HEX2} PB=(?P<b>{_HEX2}) PC={_HEX2} PD=(?P<d>{_HEX2}) PE={_HEX2}$")

STALL = "STALL"
NO_ANSWER = "NO ANSWER"

MODE_REQUEST = 0
WRITE_PORT_REQUEST = 2
READ_PORT_REQUEST = 3


@dataclass(frozen=True)
class BoardRequest:
    number: int
    code: int
    value: int
    index: int
    outcome: str
    port_a: int
    port_b: int
    port_d: int


def requests(lines):
    found = []
    for line in lines:
        match = _REQUEST_LINE.match(line)
        if match:
            found.append(BoardRequest(
                number=int(match["number"]), code=int(match["code"], 16),
                value=int(match["value"], 16), index=int(match["index"], 16),
                outcome=match["outcome"], port_a=int(match["a"], 16),
                port_b=int(match["b"], 16), port_d=int(match["d"], 16)))
    return found
