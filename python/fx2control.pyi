# Type hints for the C extension module fx2control; mypy.stubtest checks them against the module.
from types import TracebackType
from typing import Final, Self, final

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
class Board:
    @property
    def closed(self) -> bool: ...
    def read(self, port: str | int, /) -> int: ...
    def write(self, port: str | int, value: int, /) -> None: ...
    def set_mode(self, word: int, /) -> int: ...
    def close(self) -> None: ...
    def __enter__(self) -> Self: ...
    def __exit__(
        self,
        exc_type: type[BaseException] | None,
        exc_value: BaseException | None,
        traceback: TracebackType | None,
        /,
    ) -> None: ...

def open(board: int | str | None = None, mode: int | None = 0x0954) -> Board: ...
def list_boards() -> list[BoardInfo]: ...
