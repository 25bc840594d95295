"""The exceptions of the package dezek, and the class each failure of the
library is raised as.

    Error                     every failure of dezek: .code, .volume, .errno
    ├── NotAnArchive          the input is not a Zek archive
    ├── Damaged               the archive is broken: reading stopped at damage (a header that
    │                         failed its check, a block cut short, ...) it was not to go past
    │   └── BadCRC            a member's data did not come out whole and matching its CRC-32
    ├── MissingVolume         a volume of the chain is not there (or a solid archive was
    │                         opened at a later volume)
    ├── ReadError             also an OSError: the archive could not be opened or read, or an
    │                         output not written; .errno is the system's reason
    ├── Unsupported           also a NotImplementedError: an encrypted member, or one that needs
    │                         a later unpack version
    ├── UnusableCodePage      also a ValueError: the code page given cannot be used
    └── ExtractError          extract() or extractall() could not give back every member:
                              .failures says which and why

BadCRC is a kind of Damaged: `except dezek.Damaged` catches a broken archive
and a member whose data is damaged alike, `except dezek.BadCRC` the latter
only.  A file object's own exception, raised while the library read
through it, is the __cause__ of the ReadError raised for it.
"""

from __future__ import annotations

import enum
import os
from typing import List, Optional, Tuple


class ErrorCode(enum.IntEnum):
    """Why the library failed (dezek::ErrorCode)."""

    open_failed = 1
    read_failed = 2
    close_failed = 3
    write_failed = 4
    out_of_memory = 5
    not_an_archive = 6
    broken_archive = 7
    first_volume_required = 8
    encrypted_in_solid = 9
    volume_declined = 10
    unusable_code_page = 11
    no_data = 12
    used_up = 13


class Error(Exception):
    """A failure of dezek.

    ``code`` is the library's ErrorCode (None for BadCRC and ExtractError),
    ``volume`` the archive or volume it happened in (None when none was
    open), ``errno`` the system's reason (None when it was not the
    system's).
    """

    def __init__(
        self,
        message: str,
        *,
        code: Optional[ErrorCode] = None,
        volume: Optional[str] = None,
        errno: Optional[int] = None,
    ) -> None:
        super().__init__(message)
        self.code = code
        self.volume = volume
        self.errno = errno
        if isinstance(self, OSError):
            self.strerror = os.strerror(errno) if errno else None
            self.filename = volume

    def __str__(self) -> str:
        return str(self.args[0]) if self.args else ""

    def __reduce__(self):  # type: ignore[override]
        # Keeps the attributes through pickle (multiprocessing, Dask); an
        # OSError's own are no part of __dict__.
        state = dict(self.__dict__)
        state.update(code=self.code, volume=self.volume, errno=self.errno)
        if isinstance(self, OSError):
            state.update(strerror=self.strerror, filename=self.filename)
        return (_rebuild, (type(self), str(self), state))


def _rebuild(cls, message, state):  # type: ignore[no-untyped-def]
    error = cls.__new__(cls, message)
    Exception.__init__(error, message)
    for name, value in state.items():
        setattr(error, name, value)
    return error


class NotAnArchive(Error):
    """The input is not a Zek archive."""


class Damaged(Error):
    """The archive is broken, or (BadCRC) a member's data is damaged."""


class BadCRC(Damaged):
    """A member's data did not come out whole and matching its CRC-32.

    ``name`` is the member's filename.
    """

    def __init__(self, message: str, *, name: str = "") -> None:
        super().__init__(message)
        self.name = name


class MissingVolume(Error):
    """A volume of the chain is not there (a volume of a file object or of
    bytes in memory is never there), or a solid archive was opened at a
    later volume than its first."""


class ReadError(Error, OSError):
    """The archive could not be opened or read, or an output not closed or
    written.  Also an OSError: ``errno`` (and ``strerror``) say the system's
    reason when it was the system's; ``filename`` is ``volume``."""


class Unsupported(Error, NotImplementedError):
    """A member that cannot be read: encrypted, or made for a later unpack
    version; or an encrypted file in a solid archive, after which nothing
    can be read."""


class UnusableCodePage(Error, ValueError):
    """The code page given for MS-DOS names cannot be used here."""


class ExtractError(Error):
    """Members that extract() or extractall() could not give back.

    ``failures`` holds (filename, why) pairs, ``why`` one of
    'crc_failed' (its data is damaged), 'lost' (damage took its data),
    'cannot_create' (no output could be made safely at its name: a
    symlink, file or FIFO in the way, a '..' component, ...), 'exists'
    (overwrite=False and something is there), 'unknown_method' and
    'encrypted'.
    """

    def __init__(self, message: str, *, failures: Optional[List[Tuple[str, str]]] = None) -> None:
        super().__init__(message)
        self.failures = list(failures or [])


_CLASSES = {
    ErrorCode.open_failed: ReadError,
    ErrorCode.read_failed: ReadError,
    ErrorCode.close_failed: ReadError,
    ErrorCode.write_failed: ReadError,
    ErrorCode.not_an_archive: NotAnArchive,
    ErrorCode.broken_archive: Damaged,
    ErrorCode.first_volume_required: MissingVolume,
    ErrorCode.volume_declined: MissingVolume,
    ErrorCode.encrypted_in_solid: Unsupported,
    ErrorCode.no_data: Unsupported,
    ErrorCode.unusable_code_page: UnusableCodePage,
}

# What the library says for each code when a listing stopped part way.
_TEXTS = {
    ErrorCode.open_failed: "the archive cannot be opened",
    ErrorCode.read_failed: "reading the archive failed",
    ErrorCode.close_failed: "closing a file failed",
    ErrorCode.write_failed: "writing output failed",
    ErrorCode.out_of_memory: "not enough memory",
    ErrorCode.not_an_archive: "not a Zek archive",
    ErrorCode.broken_archive: "broken archive",
    ErrorCode.first_volume_required: "solid archive: the first volume is required",
    ErrorCode.encrypted_in_solid: "encrypted file in a solid archive",
    ErrorCode.volume_declined: "the next volume is missing",
    ErrorCode.unusable_code_page: "the code page cannot be used for MS-DOS names",
    ErrorCode.no_data: "no entry data to read",
    ErrorCode.used_up: "the archive failed earlier",
}


def _from_library(code: int, message: str, volume: str, errno: int) -> Error:
    """The exception for a dezek::Error (called by the extension)."""
    try:
        known: Optional[ErrorCode] = ErrorCode(code)
    except ValueError:
        known = None
    cls = _CLASSES.get(known, Error) if known is not None else Error
    return cls(message, code=known, volume=volume or None, errno=errno or None)


def _stopped(code: int, volume: str, offset: int = -1) -> Error:
    """The exception for a listing that stopped part way at `volume`, at
    damage `offset` bytes into it (-1: not at damage)."""
    known = ErrorCode(code)
    message = _TEXTS[known] + (": " + volume if volume else "")
    if offset >= 0:
        message += ": damage at offset %d" % offset
    return _from_library(code, message, volume, 0)


def _bad_data(name: str) -> BadCRC:
    """The exception for a member whose data did not check out."""
    return BadCRC("CRC-32 check failed, the data is damaged: " + name, name=name)
