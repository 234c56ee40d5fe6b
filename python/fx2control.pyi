# Type hints for the C extension module fx2control; mypy.stubtest checks them against the module.
from os import PathLike
from types import TracebackType
from collections.abc import Callable
from typing import Final, Literal, Self, final, overload

__version__: Final[str]

class Error(OSError):
    code: int | None
    reason: str

class NoBoard(Error):
    code: int

class AccessDenied(Error, PermissionError):
    code: int

class Refused(Error):
    code: int

class NoAnswer(Error, TimeoutError):
    code: int

class Gone(Error):
    code: int

class Busy(Error):
    code: int

class NotOffered(Refused):
    code: int

@final
class BoardInfo(tuple[int, str, int, int, str | None, str | None, str | None]):
    n_fields: Final[int]
    n_sequence_fields: Final[int]
    n_unnamed_fields: Final[int]
    __match_args__: Final = ("index", "path", "vid", "pid", "product", "serial", "name")
    @property
    def index(self) -> int: ...  # type: ignore[override]  # the field hides tuple.index
    @property
    def path(self) -> str: ...
    @property
    def vid(self) -> int: ...
    @property
    def pid(self) -> int: ...
    @property
    def product(self) -> str | None: ...
    @property
    def serial(self) -> str | None: ...
    @property
    def name(self) -> str | None: ...

@final
class EepromInfo(tuple[int, int, int, int, int, bool]):
    n_fields: Final[int]
    n_sequence_fields: Final[int]
    n_unnamed_fields: Final[int]
    __match_args__: Final = (
        "bus_address",
        "address_bytes",
        "size",
        "page_size",
        "found_at_power_up",
        "took_settings",
    )
    @property
    def bus_address(self) -> int: ...
    @property
    def address_bytes(self) -> int: ...
    @property
    def size(self) -> int: ...
    @property
    def page_size(self) -> int: ...
    @property
    def found_at_power_up(self) -> int: ...
    @property
    def took_settings(self) -> bool: ...

@final
class EepromContents(
    tuple[
        str,
        int,
        int,
        int,
        int,
        int,
        int,
        int,
        str | None,
        str | None,
        dict[str, int] | None,
        str | None,
    ]
):
    n_fields: Final[int]
    n_sequence_fields: Final[int]
    n_unnamed_fields: Final[int]
    __match_args__: Final = (
        "boot",
        "vid",
        "pid",
        "did",
        "config",
        "records",
        "loaded",
        "length",
        "serial",
        "name",
        "power_on",
        "reason",
    )
    @property
    def boot(self) -> Literal["blank", "ids", "firmware", "broken"]: ...
    @property
    def vid(self) -> int: ...
    @property
    def pid(self) -> int: ...
    @property
    def did(self) -> int: ...
    @property
    def config(self) -> int: ...
    @property
    def records(self) -> int: ...
    @property
    def loaded(self) -> int: ...
    @property
    def length(self) -> int: ...
    @property
    def serial(self) -> str | None: ...
    @property
    def name(self) -> str | None: ...
    @property
    def power_on(self) -> dict[str, int] | None: ...
    @property
    def reason(self) -> str | None: ...

_Progress = Callable[[str, int, int], object]
_Bytes = bytes | bytearray | memoryview
_PowerOn = dict[str, int | bool | Literal["input"]]
_Path = str | bytes | PathLike[str] | PathLike[bytes]

@final
class Edge(tuple[int, str, str]):
    n_fields: Final[int]
    n_sequence_fields: Final[int]
    n_unnamed_fields: Final[int]
    __match_args__: Final = ("time_ns", "line", "edge")
    @property
    def time_ns(self) -> int: ...
    @property
    def line(self) -> str: ...
    @property
    def edge(self) -> Literal["rising", "falling"]: ...
    @property
    def realtime_ns(self) -> int: ...

@final
class BoardState(tuple[tuple[int, ...], tuple[int, ...], tuple[int, ...], int]):
    n_fields: Final[int]
    n_sequence_fields: Final[int]
    n_unnamed_fields: Final[int]
    __match_args__: Final = ("levels", "latches", "outputs", "mode_word")
    @property
    def levels(self) -> tuple[int, int, int, int, int]: ...
    @property
    def latches(self) -> tuple[int, int, int, int, int]: ...
    @property
    def outputs(self) -> tuple[int, int, int, int, int]: ...
    @property
    def mode_word(self) -> int: ...

@final
class Monitor:
    @property
    def closed(self) -> bool: ...
    def __iter__(self) -> Self: ...
    def __next__(self) -> Edge: ...
    def read(self, timeout: float | None = None) -> Edge | None: ...
    def fileno(self) -> int: ...
    def close(self) -> None: ...
    def __enter__(self) -> Self: ...
    def __exit__(
        self,
        exc_type: type[BaseException] | None,
        exc_value: BaseException | None,
        traceback: TracebackType | None,
        /,
    ) -> None: ...

@final
class Board:
    @property
    def closed(self) -> bool: ...
    def read(self, port: str | int, /) -> int: ...
    def write(self, port: str | int, value: int, /) -> None: ...
    def set_mode(self, word: int, /) -> int: ...
    # One line gives its level, several a dict (stubtest reads "/" in overloads only so spelt).
    @overload
    def get(self, __line: str) -> int: ...
    @overload
    def get(self, __line: str, __other: str, *lines: str) -> dict[str, int]: ...
    def set(self, levels: dict[str, int] | None = None, /, **more: int) -> None: ...
    def toggle(self, line: str, /, *lines: str) -> None: ...
    @overload
    def direction(self, __line: str) -> Literal["input", "output"]: ...
    @overload
    def direction(
        self, __line: str, __other: str, *lines: str
    ) -> dict[str, Literal["input", "output"]]: ...
    def set_direction(
        self,
        directions: dict[str, Literal["input", "output"]] | None = None,
        /,
        **more: Literal["input", "output"],
    ) -> None: ...
    def state(self) -> BoardState: ...
    def offers(self) -> frozenset[Literal["change_pins", "directions", "state"]]: ...
    def info(self) -> BoardInfo: ...
    def monitor(
        self,
        line: str,
        /,
        *lines: str,
        edges: Literal["both", "rising", "falling"] = "both",
        debounce: float = 0.0,
        interval: float = 0.01,
    ) -> Monitor: ...
    def eeprom_info(self) -> EepromInfo | None: ...
    def eeprom_read(
        self, offset: int = 0, length: int | None = None, *, progress: _Progress | None = None
    ) -> bytes: ...
    def eeprom_write(
        self,
        contents: _Bytes,
        /,
        *,
        backup: _Bytes | None = None,
        force: bool = False,
        progress: _Progress | None = None,
    ) -> EepromContents: ...
    def eeprom_verify(self, contents: _Bytes, /, *, progress: _Progress | None = None) -> bool: ...
    def eeprom_flash(
        self,
        serial: str | None = None,
        name: str | None = None,
        power_on: _PowerOn | None = None,
        firmware: _Path | None = None,
        *,
        backup: _Bytes | None = None,
        force: bool = False,
        progress: _Progress | None = None,
    ) -> EepromContents: ...
    def eeprom_erase(
        self,
        *,
        backup: _Bytes | None = None,
        force: bool = False,
        progress: _Progress | None = None,
    ) -> EepromContents: ...
    def eeprom_next_boot(self) -> EepromContents: ...
    def close(self) -> None: ...
    def __enter__(self) -> Self: ...
    def __exit__(
        self,
        exc_type: type[BaseException] | None,
        exc_value: BaseException | None,
        traceback: TracebackType | None,
        /,
    ) -> None: ...

def open(
    board: int | str | None = None,
    mode: int | None = 0x0954,
    lines: str | bytes | PathLike[str] | PathLike[bytes] | None = None,
) -> Board: ...
def list_boards() -> list[BoardInfo]: ...
def build_image(
    serial: str | None = None,
    name: str | None = None,
    power_on: _PowerOn | None = None,
    firmware: _Path | None = None,
) -> bytes: ...
def describe_image(contents: _Bytes, /) -> EepromContents: ...
