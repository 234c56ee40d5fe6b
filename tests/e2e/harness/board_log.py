"""Reads the virtual board's request log: one line for each request the board received."""

import re
from dataclasses import dataclass

_REQUEST_LINE = re.compile(
    r"^request (?P<number>\d+): (?P<name>\S+) \(code (?P<code>\d+)\) "
    r"value=0x(?P<value>[0-9A-F]{4}) index=(?P<index>\d+) -> (?P<outcome>.+?); "
    r"ports A=(?P<a>[0-9A-F]{2}) B=(?P<b>[0-9A-F]{2}) D=(?P<d>[0-9A-F]{2})$")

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
                number=int(match["number"]), code=int(match["code"]),
                value=int(match["value"], 16), index=int(match["index"]),
                outcome=match["outcome"], port_a=int(match["a"], 16),
                port_b=int(match["b"], 16), port_d=int(match["d"], 16)))
    return found
