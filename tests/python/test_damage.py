"""Damaged and hostile input: a CRC failure raises BadCRC, damaged archives
stop with the right exception or, tolerated, give back what survived, and
nothing (random bytes, any truncation, file objects that raise or lie)
takes the interpreter down."""

import errno
import io
import random

import pytest

import dezek
from conftest import zekbuild, zekpack


def flip_in_data(path, name):
    """Flips a byte in the middle of member `name`'s packed data."""
    with dezek.open(path) as archive:
        infos = archive.infolist()
    at = [i.filename for i in infos].index(name)
    end = infos[at + 1].offset if at + 1 < len(infos) else path.stat().st_size - 7
    middle = end - infos[at].compress_size // 2
    data = bytearray(path.read_bytes())
    data[middle] ^= 0x55
    path.write_bytes(bytes(data))


@pytest.mark.parametrize("options", [[], ["-s"], ["-0"]], ids=["plain", "solid", "stored"])
def test_a_flipped_byte_raises_bad_crc(options, tree, tmp_path):
    path = zekpack(tmp_path / "arc.zek", tree, *options)
    with dezek.open(path) as archive:
        sound = {i.filename: archive.read(i) for i in archive}
    flip_in_data(path, "docs/guide.txt")
    with dezek.open(path) as archive:
        with pytest.raises(dezek.BadCRC) as caught:
            archive.read("docs/guide.txt")
        assert caught.value.name == "docs/guide.txt"
        assert isinstance(caught.value, dezek.Damaged)
        # Streamed: the read that reaches the end raises, once.
        with archive.open("docs/guide.txt") as member:
            with pytest.raises(dezek.BadCRC):
                while member.read(4096):
                    pass
            assert member.read(10) == b""
        # The members before it are sound; in a solid archive the damage
        # runs on in the stream, elsewhere those after are sound too.
        bad = archive.test()
        assert bad[0] == "docs/guide.txt"
        assert archive.read("docs") == b""
        if "-s" not in options:
            assert bad == ["docs/guide.txt"]
            assert archive.read("readme.txt") == sound["readme.txt"]
        with pytest.raises(dezek.ExtractError) as caught:
            archive.extractall(tmp_path / "out")
    assert ("docs/guide.txt", "crc_failed") in caught.value.failures
    assert not (tmp_path / "out" / "docs" / "guide.txt").exists()


DAMAGED = "archive", "file a.txt text=alpha", "file b.txt text=bravo", "file c.txt text=charlie\\n times=50 pack"


# b.txt's header is at 62 (20 for the marker and main header, 42 for a.txt).
@pytest.mark.parametrize(
    "at, bit",
    [(62 + 8, 0x01), (62 + 9, 0x01), (62 + 22, 0x10)],
    ids=["packed size", "packed size, far past the end", "date"],
)
def test_a_damaged_header_stops_unless_tolerated(at, bit, tmp_path):
    path = zekbuild(tmp_path / "arc.zek", *DAMAGED, "file d.txt text=delta")
    data = bytearray(path.read_bytes())
    data[at] ^= bit
    path.write_bytes(bytes(data))
    # Strictly: an error that says where, never a shorter archive that looks whole.
    with pytest.raises(dezek.Damaged) as caught:
        dezek.open(path)
    assert caught.value.code == dezek.ErrorCode.broken_archive
    assert "offset 62" in str(caught.value)
    if at == 62 + 22:
        return  # the header leads on to sound ones: nothing is lost, tolerated
    with dezek.open(path, tolerate_damage=True) as archive:
        assert archive.namelist() == ["a.txt", "c.txt", "d.txt"]
        assert [(d.kind, d.offset, d.lost_path) for d in archive.damage] == [("unreadable", 62, "b.txt")]
        assert archive.read("c.txt") == b"charlie\n" * 50
        assert archive.test() == []


def test_junk_before_the_archive(tmp_path):
    path = zekbuild(tmp_path / "arc.zek", *DAMAGED)
    path.write_bytes(b"MZ" + bytes(500) + path.read_bytes())
    with pytest.raises(dezek.NotAnArchive):
        dezek.open(path)
    with dezek.open(path, tolerate_damage=True) as archive:
        assert [(d.kind, d.length) for d in archive.damage] == [("data_before_archive", 502)]
        assert archive.read("b.txt") == b"bravo"


def test_a_truncated_archive_loses_its_last_member(tmp_path):
    path = zekbuild(tmp_path / "arc.zek", *DAMAGED)
    path.write_bytes(path.read_bytes()[:150])
    # c.txt's header is at 104; read strictly, that is where reading stops.
    with pytest.raises(dezek.Damaged) as caught:
        dezek.open(path)
    assert "offset 104" in str(caught.value)
    with dezek.open(path, tolerate_damage=True) as archive:
        assert archive.read("b.txt") == b"bravo"
        with pytest.raises(dezek.BadCRC):
            archive.read("c.txt")
        assert archive.test() == ["c.txt"]
        assert [d.kind for d in archive.damage] == ["ends_early"]


def test_random_bytes_and_every_cut_raise_errors_only(tree, tmp_path):
    rng = random.Random(1)
    for size in (0, 1, 7, 20, 100, 5000):
        with pytest.raises(dezek.NotAnArchive):
            dezek.open(bytes(rng.getrandbits(8) for _ in range(size)))
    path = zekpack(tmp_path / "arc.zek", tree, "-s")
    data = path.read_bytes()
    cuts = sorted({rng.randrange(len(data)) for _ in range(60)} | set(range(0, 64)))
    for cut in cuts:
        for tolerate in (False, True):
            try:
                with dezek.open(data[:cut], tolerate_damage=tolerate) as archive:
                    archive.test()
                    for info in archive:
                        try:
                            archive.read(info)
                        except dezek.Damaged:
                            pass
            except dezek.Error:
                pass
    # Bytes hit at random: an Error or a sound reading, nothing else.
    for _ in range(40):
        hit = bytearray(data)
        for _ in range(3):
            hit[rng.randrange(len(hit))] ^= 1 << rng.randrange(8)
        for tolerate in (False, True):
            try:
                with dezek.open(bytes(hit), tolerate_damage=tolerate) as archive:
                    archive.test()
                    for info in archive:
                        try:
                            archive.read(info)
                        except dezek.Error:
                            pass
            except dezek.Error:
                pass


class Liar(io.RawIOBase):
    """A file object over `data` whose read() misbehaves as told once
    `after` bytes have been read."""

    def __init__(self, data, how, after=0):
        self.data, self.how, self.after, self.at = data, how, after, 0

    def seek(self, position, whence=0):
        self.at = position if whence == 0 else len(self.data) + position
        return self.at

    def tell(self):
        return self.at

    def read(self, size=-1):
        if self.at >= self.after:
            if self.how == "raises":
                raise OSError(errno.EIO, "the disk is gone")
            if self.how == "interrupt":
                raise KeyboardInterrupt
            if self.how == "str":
                return "text"
            if self.how == "none":
                return None
            if self.how == "too much":
                return b"\0" * (size + 10)
        got = self.data[self.at : self.at + size]
        self.at += len(got)
        return got


@pytest.mark.parametrize("how", ["raises", "str", "none", "too much"])
@pytest.mark.parametrize("after", [0, 400])
def test_file_objects_that_fail_raise_read_error(how, after, tree, tmp_path):
    path = zekpack(tmp_path / "arc.zek", tree, "-s")
    liar = Liar(path.read_bytes(), how, after)
    with pytest.raises(dezek.ReadError) as caught:
        with dezek.open(liar) as archive:
            archive.test()
            for info in archive:
                archive.read(info)
    error = caught.value
    assert isinstance(error, OSError)
    assert error.code in (dezek.ErrorCode.read_failed, dezek.ErrorCode.open_failed)
    cause = {"raises": OSError, "str": TypeError, "none": ValueError, "too much": ValueError}[how]
    assert isinstance(error.__cause__, cause)
    if how == "raises":
        assert "the disk is gone" in str(error.__cause__)


def test_keyboard_interrupt_in_a_file_object_goes_through(tree, tmp_path):
    path = zekpack(tmp_path / "arc.zek", tree)
    with pytest.raises(KeyboardInterrupt):
        dezek.open(Liar(path.read_bytes(), "interrupt", 400)).read("docs/guide.txt")


def test_things_that_are_no_archive_input(tmp_path):
    with pytest.raises(TypeError):
        dezek.open(42)
    with pytest.raises(TypeError):
        dezek.open(None)
    with pytest.raises(dezek.ReadError) as caught:
        dezek.open(tmp_path / "missing.zek")
    assert caught.value.errno == errno.ENOENT
    assert caught.value.volume == str(tmp_path / "missing.zek")
    with pytest.raises(dezek.ReadError) as caught:
        dezek.open(tmp_path)
    with pytest.raises(ValueError):
        dezek.open("a\0b")


def test_unreadable_members_raise_unsupported(tmp_path):
    path = zekbuild(
        tmp_path / "arc.zek",
        "archive",
        "file secret.txt text=x flags=0x8004",
        "file later.txt text=y version=20",
        "file ok.txt text=ok",
    )
    with dezek.open(path) as archive:
        assert archive.getinfo("secret.txt").encrypted
        with pytest.raises(dezek.Unsupported):
            archive.read("secret.txt")
        with pytest.raises(NotImplementedError):
            archive.open("later.txt")
        assert archive.read("ok.txt") == b"ok"
        assert archive.test() == ["secret.txt", "later.txt"]


def test_errors_pickle_with_their_attributes(tmp_path):
    import pickle

    with pytest.raises(dezek.ReadError) as caught:
        dezek.open(tmp_path / "missing.zek")
    again = pickle.loads(pickle.dumps(caught.value))
    assert type(again) is dezek.ReadError
    assert (str(again), again.code, again.volume, again.errno) == (
        str(caught.value),
        caught.value.code,
        caught.value.volume,
        errno.ENOENT,
    )


def test_an_entry_found_only_by_searching_is_told_as_a_guess(tmp_path):
    # An archive stored as a member, whose header is wiped: the search past
    # the damage never takes the stored archive's file for a member, and the
    # member found after it, which nothing bears out, is marked uncertain.
    inner = zekbuild(tmp_path / "inner.zek", "archive", "file x.txt text=inner")
    outer = zekbuild(
        tmp_path / "outer.zek",
        "archive",
        "file a.txt text=alpha",
        f"file inner.zek from={inner}",
        "file c.txt text=charlie",
    )
    with dezek.open(outer) as archive:
        assert [(i.filename, i.uncertain) for i in archive.infolist()] == [
            ("a.txt", False),
            ("inner.zek", False),
            ("c.txt", False),
        ]
    data = bytearray(outer.read_bytes())
    data[62:103] = bytes(41)  # inner.zek's header
    outer.write_bytes(bytes(data))
    with dezek.open(outer, tolerate_damage=True) as archive:
        assert [(i.filename, i.uncertain) for i in archive.infolist()] == [("a.txt", False), ("c.txt", True)]
        assert archive.damage
