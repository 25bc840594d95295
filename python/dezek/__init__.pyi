# Type stubs of the package dezek (the docstrings are in __init__.py).
import datetime
import enum
import io
import os
from typing import Callable, Iterable, Iterator, List, NamedTuple, Optional, Tuple, Union

_Input = Union[str, os.PathLike[str], bytes, bytearray, memoryview, io.IOBase]
_Path = Union[str, os.PathLike[str]]

__version__: str
MSDOS: int
OS2: int
WINDOWS: int
UNIX: int

class ErrorCode(enum.IntEnum):
    open_failed: int
    read_failed: int
    close_failed: int
    write_failed: int
    out_of_memory: int
    not_an_archive: int
    broken_archive: int
    first_volume_required: int
    encrypted_in_solid: int
    volume_declined: int
    unusable_code_page: int
    no_data: int
    used_up: int

class Error(Exception):
    code: Optional[ErrorCode]
    volume: Optional[str]
    errno: Optional[int]  # type: ignore[assignment]
    def __init__(
        self,
        message: str,
        *,
        code: Optional[ErrorCode] = ...,
        volume: Optional[str] = ...,
        errno: Optional[int] = ...,
    ) -> None: ...

class NotAnArchive(Error): ...
class Damaged(Error): ...

class BadCRC(Damaged):
    name: str
    def __init__(self, message: str, *, name: str = ...) -> None: ...

class MissingVolume(Error): ...
class ReadError(Error, OSError): ...  # type: ignore[misc]
class Unsupported(Error, NotImplementedError): ...
class UnusableCodePage(Error, ValueError): ...

class ExtractError(Error):
    failures: List[Tuple[str, str]]
    def __init__(self, message: str, *, failures: Optional[List[Tuple[str, str]]] = ...) -> None: ...

class ZekInfo:
    filename: str
    orig_filename: str
    name_bytes: bytes
    file_size: int
    compress_size: int
    CRC: int
    dos_time: int
    attributes: int
    host_os: int
    method: str
    unpack_version: int
    encrypted: bool
    split_after: bool
    split_before: bool
    header_ok: bool
    volume: int
    offset: int
    uncertain: bool
    def is_dir(self) -> bool: ...
    @property
    def date_time(self) -> Tuple[int, int, int, int, int, int]: ...
    @property
    def modified(self) -> Optional[datetime.datetime]: ...
    @property
    def mode(self) -> int: ...

class Damage(NamedTuple):
    kind: str
    volume: int
    volume_name: str
    offset: int
    length: int
    lost_path: str

class ZekExtFile(io.BufferedIOBase):
    name: str
    mode: str
    @property
    def info(self) -> ZekInfo: ...
    def read(self, size: Optional[int] = ...) -> bytes: ...
    def read1(self, size: int = ...) -> bytes: ...

class ZekFile:
    filename: Optional[str]
    codepage: str
    tolerate_damage: bool
    damage: List[Damage]
    solid: bool
    volumes: List[str]
    main_header_ok: bool
    threads: int
    def __init__(
        self, file: _Input, *, codepage: Union[int, str] = ..., tolerate_damage: bool = ..., threads: int = ...
    ) -> None: ...
    def infolist(self) -> List[ZekInfo]: ...
    def namelist(self) -> List[str]: ...
    def getinfo(self, name: str) -> ZekInfo: ...
    def __iter__(self) -> Iterator[ZekInfo]: ...
    def __len__(self) -> int: ...
    def __contains__(self, name: object) -> bool: ...
    def open(self, member: Union[str, ZekInfo], mode: str = ...) -> ZekExtFile: ...
    def read(self, member: Union[str, ZekInfo]) -> bytes: ...
    def test(self) -> List[str]: ...
    def extract(
        self,
        member: Union[str, ZekInfo],
        path: Optional[_Path] = ...,
        *,
        overwrite: bool = ...,
        keep_damaged: bool = ...,
    ) -> str: ...
    def extractall(
        self,
        path: Optional[_Path] = ...,
        members: Union[Iterable[Union[str, ZekInfo]], Callable[[ZekInfo], bool], None] = ...,
        *,
        overwrite: bool = ...,
        keep_damaged: bool = ...,
    ) -> None: ...
    def close(self) -> None: ...
    def __enter__(self) -> ZekFile: ...
    def __exit__(self, *exc_info: object) -> None: ...

def open(
    file: _Input, *, codepage: Union[int, str] = ..., tolerate_damage: bool = ..., threads: int = ...
) -> ZekFile: ...
def is_zekfile(file: _Input) -> bool: ...
