"""Reading Zek archives, in the style of zipfile and tarfile.

    import dezek

    with dezek.open("backup.zek") as archive:      # follows backup.z00, .z01, ...
        for info in archive:                        # ZekInfo: filename, file_size, date_time, ...
            print(info.filename, info.file_size)
        data = archive.read("docs/readme.txt")      # '/' or '\\' between folders
        with archive.open("big.dat") as member:     # streams; checks the CRC-32 at its end
            for piece in iter(lambda: member.read(1 << 20), b""):
                consume(piece)
        bad = archive.test()                        # the names whose data is damaged
        archive.extractall("out")                   # dates, modes and names as dezek restores them

An archive is opened from a path (str or os.PathLike; its volumes are
found beside it), from bytes in memory (bytes, bytearray, memoryview, mmap)
or from a binary file object with read() and seek().  Unpacking runs
without the GIL, so threads reading different members (or archives) work
at once.  Failures are dezek.Error and its subclasses (see dezek._errors).
"""

from __future__ import annotations

import datetime as _datetime
import io
import os
import stat as _stat
from typing import Callable, Iterable, Iterator, List, NamedTuple, Optional, Tuple, Union

from . import _dezek
from ._errors import (
    BadCRC,
    Damaged,
    Error,
    ErrorCode,
    ExtractError,
    MissingVolume,
    NotAnArchive,
    ReadError,
    Unsupported,
    UnusableCodePage,
    _stopped,
)

__all__ = [
    "open",
    "ZekFile",
    "ZekInfo",
    "ZekExtFile",
    "Damage",
    "is_zekfile",
    "Error",
    "ErrorCode",
    "NotAnArchive",
    "Damaged",
    "BadCRC",
    "MissingVolume",
    "ReadError",
    "Unsupported",
    "UnusableCodePage",
    "ExtractError",
]

__version__: str = _dezek.version()

# Shown as dezek.Error, ..., where people catch them.
for _class in (Error, NotAnArchive, Damaged, BadCRC, MissingVolume, ReadError, Unsupported,
               UnusableCodePage, ExtractError, ErrorCode):
    _class.__module__ = __name__
del _class

# Host systems as stored.
MSDOS = 0
OS2 = 1
WINDOWS = 2
UNIX = 3

_OUTCOMES = ["ok", "crc_failed", "cannot_create", "unknown_method", "encrypted", "exists", "lost"]


def _text(raw: bytes) -> str:
    # Names are UTF-8 (MS-DOS names through their code page, others as
    # stored); bytes that are not stay as surrogates, as os.fsdecode keeps
    # them, so that the name written to disk is the stored one.
    return raw.decode("utf-8", "surrogateescape")


def _raw(text: str) -> bytes:
    return text.encode("utf-8", "surrogateescape")


def _slashed(name: str) -> str:
    return name.replace("\\", "/")


class ZekInfo:
    """One member of an archive (a file or a folder), as its headers say.

    filename        the path, '/' between folders, MS-DOS names lower-cased and
                    turned into UTF-8 through the archive's code page
    orig_filename   the name with '\\' between folders as the archive holds it (MS-DOS
                    names lower-cased, in their code page: bytes that are no UTF-8
                    show as surrogates, as os.fsdecode gives them)
    name_bytes      the name's bytes exactly as stored
    file_size       unpacked size; compress_size: packed size over every piece
    date_time       (year, month, day, hour, minute, second) as stored, local time,
                    in two-second steps; as stored even when it is no real date
    modified        that moment as an aware datetime (local time, as extraction sets
                    the file's time), or None when the stored date is no real date
    dos_time        the stored MS-DOS date and time as one number
    CRC             CRC-32 of the unpacked data
    host_os         0 MS-DOS, 1 OS/2, 2 Windows, 3 Unix, others as stored
    attributes      FAT attributes (MS-DOS and others) or the Unix mode (Unix), as stored
    mode            a Unix mode (type and permission bits): see below
    method          '0' stored, '1' to '5' compressed (a one-character str)
    unpack_version  15 for 1.5; encrypted: cannot be read
    header_ok       the header's check held (a header that failed was used as read)
    split_before    continues a file from a volume before (opened past its start)
    split_after     goes on in the next volume
    volume, offset  where its header is: the volume (0 the first) and the offset in it
    uncertain       read with tolerate_damage=True: found by searching past damage, and
                    nothing in the archive bears it out (it may be a file of an archive
                    stored inside another member, not a member of this one)

    ``mode`` is the stored mode for Unix entries (extraction gives a file
    mode & 0o777, never set-user-id, set-group-id or sticky).  For the other
    hosts it is the mode extraction gives before the umask: a folder
    S_IFDIR | 0o777, a file S_IFREG | 0o666, and for an MS-DOS file with the
    read-only attribute S_IFREG | 0o444.
    """

    __slots__ = (
        "filename",
        "orig_filename",
        "name_bytes",
        "file_size",
        "compress_size",
        "CRC",
        "dos_time",
        "attributes",
        "host_os",
        "method",
        "unpack_version",
        "_folder",
        "encrypted",
        "split_after",
        "split_before",
        "header_ok",
        "volume",
        "offset",
        "uncertain",
        "_timestamp",
    )

    def __init__(self, raw: tuple) -> None:
        (
            path,
            name,
            self.name_bytes,
            self.file_size,
            self.compress_size,
            self.CRC,
            self.dos_time,
            self.attributes,
            self.host_os,
            method,
            self.unpack_version,
            self._folder,
            self.encrypted,
            self.split_after,
            self.split_before,
            self.header_ok,
            self.volume,
            self.offset,
            self.uncertain,
            self._timestamp,
        ) = raw
        self.filename: str = _text(path)
        self.orig_filename: str = _text(name)
        self.method: str = chr(method)

    def is_dir(self) -> bool:
        """Whether it is a folder (the MS-DOS directory attribute, or a Unix
        mode that says directory)."""
        return bool(self._folder)

    @property
    def date_time(self) -> Tuple[int, int, int, int, int, int]:
        t = self.dos_time
        return (
            1980 + (t >> 25),
            (t >> 21) & 0x0F,
            (t >> 16) & 0x1F,
            (t >> 11) & 0x1F,
            (t >> 5) & 0x3F,
            (t & 0x1F) * 2,
        )

    @property
    def modified(self) -> Optional[_datetime.datetime]:
        if self._timestamp is None:
            return None
        return _datetime.datetime.fromtimestamp(self._timestamp).astimezone()

    @property
    def mode(self) -> int:
        if self.host_os == UNIX:
            return self.attributes
        if self._folder:
            return _stat.S_IFDIR | 0o777
        if self.host_os == MSDOS and self.attributes & 0x01:
            return _stat.S_IFREG | 0o444
        return _stat.S_IFREG | 0o666

    def __repr__(self) -> str:
        kind = " dir" if self._folder else ""
        return "<ZekInfo filename=%r%s file_size=%d compress_size=%d>" % (
            self.filename,
            kind,
            self.file_size,
            self.compress_size,
        )


class Damage(NamedTuple):
    """Damage that reading with tolerate_damage=True went past.

    kind         'data_before_archive' (a self-extractor, junk in front),
                 'unreadable' (bytes passed over), 'ends_early' (the file ends
                 inside a block: `length` bytes are missing), 'missing_volume'
    volume       the volume it is in (missing_volume: the one missing), 0 the first
    volume_name  that volume's file name
    offset       where it starts in that volume
    length       how many bytes it covers
    lost_path    'unreadable': the member whose damaged header began it, or ''
    """

    kind: str
    volume: int
    volume_name: str
    offset: int
    length: int
    lost_path: str


def _damage(raw: tuple) -> Damage:
    kind, volume, volume_name, offset, length, lost_path = raw
    return Damage(kind, volume, os.fsdecode(volume_name), offset, length, _text(lost_path))


class ZekExtFile(io.BufferedIOBase):
    """A member's data as a read-only binary file, unpacked as it is read.

    Only what is asked for is held in memory (and a window of the
    unpacker), whatever the member's size.  The read that reaches its end
    raises BadCRC when the data did not come out whole and matching its
    CRC-32.  Not seekable.  Made by ZekFile.open().
    """

    def __init__(self, member: "_dezek._Member", info: ZekInfo) -> None:
        super().__init__()
        self._member = member
        self._info = info
        self.name = info.filename
        self.mode = "rb"

    @property
    def info(self) -> ZekInfo:
        """The member being read."""
        return self._info

    def readable(self) -> bool:
        self._check_open()
        return True

    def seekable(self) -> bool:
        return False

    def read(self, size: Optional[int] = -1) -> bytes:
        """Up to `size` bytes (all the rest when negative or None); fewer only
        at the end."""
        self._check_open()
        return self._member.read(-1 if size is None else size)

    def read1(self, size: int = -1) -> bytes:
        """Up to `size` bytes, from one step of the unpacker."""
        self._check_open()
        # One step of the unpacker gives at most a window (64 KiB).
        if size is None or size < 0 or size > 1 << 16:
            size = 1 << 16
        buffer = bytearray(size)
        got = self._member.readinto(buffer, False)
        del buffer[got:]
        return bytes(buffer)

    def readinto(self, buffer) -> int:  # type: ignore[override]
        self._check_open()
        return self._member.readinto(buffer, True)

    def readinto1(self, buffer) -> int:  # type: ignore[override]
        self._check_open()
        return self._member.readinto(buffer, False)

    def close(self) -> None:
        if not self.closed:
            self._member.close()
        super().close()

    def _check_open(self) -> None:
        if self.closed:
            raise ValueError("I/O operation on closed file")

    def __repr__(self) -> str:
        return "<dezek.ZekExtFile name=%r>" % (self.name,)


class ZekFile:
    """An archive opened for reading, its volumes followed: see dezek.open().

    Iterating gives its ZekInfo objects in archive order.  Each method that
    takes a member takes a ZekInfo or a name with '/' or '\\' between
    folders.  One ZekFile may be used from many threads at once: each
    member read or extraction run opens the archive for itself.
    """

    def __init__(
        self,
        file: Union[str, "os.PathLike[str]", bytes, bytearray, memoryview, io.IOBase],
        *,
        codepage: Union[int, str] = 437,
        tolerate_damage: bool = False,
        threads: int = 0,
    ) -> None:
        self._source = _dezek._Source(file)
        self.codepage: str = str(codepage)
        self.tolerate_damage: bool = bool(tolerate_damage)
        #: Threads that test(), extract() and extractall() unpack a plain
        #: archive's members on: 0 one per core (at most 8), 1 the calling one.
        self.threads: int = max(0, int(threads))
        self.filename: Optional[str] = os.fsdecode(self._source.name) if self._source.on_disk else None
        entries, damage, solid, volumes, stopped, intact, cause, stopped_offset = _dezek._list(
            self._source, self.codepage, self.tolerate_damage
        )
        if stopped is not None:
            last = volumes[-1][0] if volumes else self._source.name
            at = _dezek.next_volume_name(last) if stopped == ErrorCode.volume_declined else last
            if cause is not None and not isinstance(cause, Exception):
                raise cause
            raise _stopped(stopped, os.fsdecode(at or last), stopped_offset) from cause
        self._infos: List[ZekInfo] = [ZekInfo(raw) for raw in entries]
        #: Damage gone past while listing, with tolerate_damage=True (empty otherwise).
        self.damage: List[Damage] = [_damage(raw) for raw in damage]
        #: Whether the archive is solid: reading a member unpacks those before it.
        self.solid: bool = bool(solid)
        #: The volumes read: the first, then each the entries went on in.
        self.volumes: List[str] = [os.fsdecode(name) for name, _ in volumes]
        #: Whether the first volume's main header passed its check.
        self.main_header_ok: bool = bool(intact)
        self._by_name = {}
        for info in self._infos:
            for key in (info.filename, _slashed(info.orig_filename), _slashed(_text(info.name_bytes))):
                self._by_name.setdefault(key, info)
        # The last of several with the same name wins, as in zipfile.
        for info in self._infos:
            self._by_name[info.filename] = info
        self._name = os.fsdecode(self._source.name)
        self._closed = False

    # -- the members ------------------------------------------------------

    def infolist(self) -> List[ZekInfo]:
        """Every member, in archive order (a split file once)."""
        self._check_open()
        return list(self._infos)

    def namelist(self) -> List[str]:
        """Every member's filename, in archive order."""
        self._check_open()
        return [info.filename for info in self._infos]

    def getinfo(self, name: str) -> ZekInfo:
        """The member named `name` ('/' or '\\' between folders); KeyError
        when there is none."""
        self._check_open()
        info = self._by_name.get(_slashed(name))
        if info is None:
            raise KeyError("there is no item named %r in the archive" % (name,))
        return info

    def __iter__(self) -> Iterator[ZekInfo]:
        self._check_open()
        return iter(list(self._infos))

    def __len__(self) -> int:
        return len(self._infos)

    def __contains__(self, name: object) -> bool:
        return isinstance(name, str) and _slashed(name) in self._by_name

    # -- reading ----------------------------------------------------------

    def open(self, member: Union[str, ZekInfo], mode: str = "r") -> ZekExtFile:
        """A streaming binary file of the member's data (see ZekExtFile).

        In a solid archive, every member before it is unpacked first.
        Raises Unsupported for an encrypted member or one of a later unpack
        version, MissingVolume for one that began in a volume before the
        one the archive was opened at (split_before)."""
        if mode not in ("r", "rb"):
            raise ValueError("open() takes mode 'r' only")
        info = self._member(member)
        self._check_open()
        self._check_start(info)
        # Among members of the same name, the how-manieth this is.
        occurrence = 0
        for other in self._infos:
            if other is info:
                break
            if other.filename == info.filename:
                occurrence += 1
        reader = _dezek._Member(self._source, self.codepage, self.tolerate_damage, _raw(info.filename), occurrence)
        return ZekExtFile(reader, info)

    def read(self, member: Union[str, ZekInfo]) -> bytes:
        """The member's data; BadCRC when it is damaged."""
        with self.open(member) as stream:
            return stream.read()

    def test(self) -> List[str]:
        """Unpacks every member and checks its CRC-32, writing nothing; the
        filenames of those that failed (damaged, lost to damage, encrypted
        or of an unknown method), in archive order: [] when all are sound.
        Raises when the archive as a whole cannot be read."""
        self._check_open()
        _, outcomes, _ = self._run(None, test_only=True)
        return [_text(raw[0]) for raw, _, outcome in outcomes if outcome != 0]

    # -- extracting -------------------------------------------------------

    def extract(
        self,
        member: Union[str, ZekInfo],
        path: Union[str, "os.PathLike[str]", None] = None,
        *,
        overwrite: bool = True,
        keep_damaged: bool = False,
    ) -> str:
        """Extracts one member below `path` (the current folder by default),
        with its stored folders; returns the path written.  A ZekInfo is
        that very member, also when others have its name (by name, the last
        of them, as getinfo() gives).  Raises ExtractError when it could not
        be given back, a folder whose name would leave `path` too, and
        MissingVolume for a member that began in a volume before the one the
        archive was opened at (split_before).  See extractall()."""
        info = self._member(member)
        self._check_start(info)
        written = self._extract_members({(info.volume, info.offset)}, path, overwrite, keep_damaged)
        if written:
            return written[0]
        return self._folder_made(info, path)

    def extractall(
        self,
        path: Union[str, "os.PathLike[str]", None] = None,
        members: Union[Iterable[Union[str, ZekInfo]], Callable[[ZekInfo], bool], None] = None,
        *,
        overwrite: bool = True,
        keep_damaged: bool = False,
    ) -> None:
        """Extracts the members (all, those named, or those a function of a
        ZekInfo takes) below `path` (the current folder by default, made
        when missing), as dezek does: with their dates and modes, MS-DOS
        names in UTF-8 through the code page, and never outside `path`: a
        name with a '..' component, or whose folders lead through a symlink
        (or a file, or a FIFO) below `path`, is refused; an existing file or
        symlink at a name is replaced by a new file, never written through.
        A name among several members stands for the last of them; a ZekInfo
        for itself.

        Every member that can be is extracted; then ExtractError lists those
        that could not (a member whose data is damaged is removed unless
        keep_damaged).  overwrite=False refuses members whose name is taken.
        """
        if members is None or callable(members):
            self._extract_members(members, path, overwrite, keep_damaged)
        else:
            places = {(info.volume, info.offset) for info in map(self._member, members)}
            self._extract_members(places, path, overwrite, keep_damaged)

    def _folder_made(self, info: ZekInfo, path) -> str:
        # Extraction tells of files only.  A folder is where the engine
        # makes it: its name less a drive and leading separators, below
        # `path`; one with a '..' component, or that a symlink below `path`
        # leads elsewhere, was refused.
        refused = ExtractError(
            "1 member(s) not extracted: %s (cannot_create)" % info.filename,
            failures=[(info.filename, "cannot_create")],
        )
        if not info.is_dir():
            raise refused
        root = os.fspath(path) if path is not None else os.curdir
        name = info.filename
        if len(name) >= 2 and name[1] == ":" and name[0].isascii() and name[0].isalpha():
            name = name[2:]
        name = name.lstrip("/")
        if ".." in name.split("/"):
            raise refused
        folder = os.path.normpath(os.path.join(root, name))
        expected = os.path.normpath(os.path.join(os.path.realpath(root), name))
        if not os.path.isdir(folder) or os.path.realpath(folder) != expected:
            raise refused
        return folder

    def _extract_members(self, chosen, path, overwrite: bool, keep_damaged: bool) -> List[str]:
        self._check_open()
        destination = os.fsencode(path) if path is not None else b""
        _, outcomes, _ = self._run(
            chosen, destination=destination, overwrite=overwrite, keep_damaged=keep_damaged
        )
        failures = [(_text(raw[0]), _OUTCOMES[outcome]) for raw, _, outcome in outcomes if outcome != 0]
        if failures:
            listed = ", ".join("%s (%s)" % failure for failure in failures[:5])
            more = "" if len(failures) <= 5 else ", and %d more" % (len(failures) - 5)
            raise ExtractError(
                "%d member(s) not extracted: %s%s" % (len(failures), listed, more), failures=failures
            )
        return [os.fsdecode(written) for _, written, outcome in outcomes if outcome == 0]

    def _run(self, chosen, *, test_only=False, destination=b"", overwrite=True, keep_damaged=False):
        # `chosen`: None (all), a function of a ZekInfo, or a set of
        # (volume, offset) places: members are told apart by where their
        # headers are, never by name, which several may share.
        names = select = None
        if callable(chosen):
            select = lambda raw: chosen(ZekInfo(raw))  # noqa: E731
        elif chosen is not None:
            select = lambda raw: (raw[16], raw[17]) in chosen  # noqa: E731
        return _dezek._extract(
            self._source,
            destination,
            self.codepage,
            self.tolerate_damage,
            test_only,
            overwrite,
            keep_damaged,
            True,
            names,
            select,
            self.threads,
        )

    # -- the object -------------------------------------------------------

    def _member(self, member: Union[str, ZekInfo]) -> ZekInfo:
        if isinstance(member, ZekInfo):
            self._check_open()
            return member
        if not isinstance(member, str):
            raise TypeError("a member is a name (str) or a ZekInfo, not %s" % type(member).__name__)
        return self.getinfo(member)

    def _check_start(self, info: ZekInfo) -> None:
        if info.split_before:
            raise MissingVolume(
                "%s begins in a volume before %s: open the archive at its first volume"
                % (info.filename, self._name),
                volume=self._name,
            )

    def _check_open(self) -> None:
        if self._closed:
            raise ValueError("the archive is closed")

    def close(self) -> None:
        """Lets the input go (members still open keep reading: each holds
        what it reads from)."""
        self._closed = True
        self._source = None

    def __enter__(self) -> "ZekFile":
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "closed" if self._closed else "%d members" % len(self._infos)
        return "<dezek.ZekFile %r %s>" % (self._name, state)


def open(
    file: Union[str, "os.PathLike[str]", bytes, bytearray, memoryview, io.IOBase],
    *,
    codepage: Union[int, str] = 437,
    tolerate_damage: bool = False,
    threads: int = 0,
) -> ZekFile:
    """Opens a Zek archive: a ZekFile, to use in a with statement.

    `file` is a path (str or os.PathLike: its later volumes, arc.z00,
    arc.z01, ..., are found beside it), a bytes-like object holding the
    whole archive (bytes, bytearray, memoryview, mmap; held, not copied), or
    a binary file object with read() and seek() (used from any thread while
    the ZekFile or a member of it is open; not moved by anyone else
    meanwhile).  Bytes and file objects are one volume each.

    `codepage` is the MS-DOS code page of MS-DOS names (437, 850, 866, any
    single-byte page the C library's iconv knows).  With `tolerate_damage`,
    reading goes past damage and gives back every member that survived
    (ZekFile.damage says what was gone past); without, it stops at the first
    damage with an Error.  The listing is read at once (headers only).
    `threads` is how many threads test() and extracting unpack a plain
    archive's members on: 0 one per core (at most 8), 1 only the caller's
    (as a task of a cluster that spreads archives over the cores wants)."""
    return ZekFile(file, codepage=codepage, tolerate_damage=tolerate_damage, threads=threads)


def is_zekfile(file: Union[str, "os.PathLike[str]", bytes, bytearray, memoryview, io.IOBase]) -> bool:
    """Whether `file` opens as a Zek archive (its headers are read)."""
    try:
        open(file).close()
        return True
    except (Error, OSError):
        return False
