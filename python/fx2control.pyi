# Type hints for the C extension module fx2control; mypy.stubtest checks them against the module.
from os import PathLike
from types import TracebackType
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
class BoardInfo(tuple[int, str, int, int, str | None, str | None]):
    n_fields: Final[int]
    n_sequence_fields: Final[int]
    n_unnamed_fields: Final[int]
    __match_args__: Final = ("index", "path", "vid", "pid", "product", "serial")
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
