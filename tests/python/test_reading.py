"""Archives made by zekpack, of every kind, read back through dezek: the
members and their data equal the files packed, whichever way the archive
is given (path, bytes, file object), and ZekInfo says what the headers
hold."""

import io
import mmap
import os
import pathlib
import stat

import pytest

import dezek
from conftest import PACKED_DATE_TIME, tree_files, zekbuild, zekpack

KINDS = {
    "plain": [],
    "solid": ["-s"],
    "volumes": ["-v", "40k"],
    "solid-volumes": ["-s", "-v", "40k"],
    "stored": ["-0"],
}


@pytest.fixture(scope="module", params=sorted(KINDS))
def packed(request, tree, tmp_path_factory):
    folder = tmp_path_factory.mktemp(request.param)
    return request.param, zekpack(folder / "arc.zek", tree, *KINDS[request.param])


def files_of(archive):
    return {info.filename: archive.read(info) for info in archive if not info.is_dir()}


def test_read_back_equals_the_files(packed, tree):
    kind, path = packed
    with dezek.open(path) as archive:
        assert files_of(archive) == tree_files(tree)
        assert archive.test() == []
        assert archive.solid == kind.startswith("solid")
        assert (len(archive.volumes) > 1) == kind.endswith("volumes")
        if kind.endswith("volumes"):
            assert any(info.split_after for info in archive)


def test_members_stream_in_pieces(packed, tree):
    _, path = packed
    expected = tree_files(tree)["docs/guide.txt"]
    with dezek.open(path) as archive, archive.open("docs\\guide.txt") as member:
        pieces = []
        while True:
            piece = member.read(1000)
            if not piece:
                break
            assert len(piece) <= 1000
            pieces.append(piece)
    assert b"".join(pieces) == expected
    assert len(pieces) == -(-len(expected) // 1000)


def test_info_says_what_the_headers_hold(packed, tree):
    kind, path = packed
    with dezek.open(path) as archive:
        infos = {info.filename: info for info in archive}
    for name, data in tree_files(tree).items():
        info = infos[name]
        assert info.file_size == len(data)
        assert info.date_time == PACKED_DATE_TIME
        assert info.header_ok and not info.encrypted and info.unpack_version == 15
        if kind == "stored":
            assert info.method == "0" and info.compress_size == info.file_size
    if kind != "stored":
        assert infos["docs/guide.txt"].method != "0"
        assert infos["docs/guide.txt"].compress_size < infos["docs/guide.txt"].file_size // 4
    assert infos["docs"].is_dir() and not infos["readme.txt"].is_dir()
    # MS-DOS entries (lower-case names, the mode of a new file) and Unix
    # entries (the rest), with the modes extraction gives.
    assert infos["readme.txt"].host_os == dezek.MSDOS
    assert infos["readme.txt"].mode == stat.S_IFREG | 0o666
    assert infos["locked.txt"].host_os == dezek.MSDOS
    assert infos["locked.txt"].mode == stat.S_IFREG | 0o444
    assert infos["tool.sh"].host_os == dezek.UNIX
    assert infos["tool.sh"].mode == stat.S_IFREG | 0o755
    assert infos["Mixed/NOTE.TXT"].host_os == dezek.UNIX
    assert infos["docs"].mode == stat.S_IFDIR | 0o777


def test_modified_is_the_stored_local_time(packed):
    _, path = packed
    with dezek.open(path) as archive:
        info = archive.getinfo("readme.txt")
    assert info.modified.timetuple()[:6] == PACKED_DATE_TIME
    assert info.modified.tzinfo is not None


@pytest.mark.parametrize(
    "given",
    ["str", "pathlib", "bytes", "bytearray", "memoryview", "mmap", "file", "BytesIO"],
)
def test_every_input_reads_as_the_path(given, tree, tmp_path):
    path = zekpack(tmp_path / "arc.zek", tree, "-s")
    data = path.read_bytes()
    with dezek.open(str(path)) as archive:
        expected = files_of(archive)
        expected_infos = [(i.filename, i.CRC, i.file_size, i.offset) for i in archive]
    with open(path, "rb") as handle:
        inputs = {
            "str": lambda: str(path),
            "pathlib": lambda: pathlib.Path(path),
            "bytes": lambda: data,
            "bytearray": lambda: bytearray(data),
            "memoryview": lambda: memoryview(data),
            "mmap": lambda: mmap.mmap(handle.fileno(), 0, access=mmap.ACCESS_READ),
            "file": lambda: handle,
            "BytesIO": lambda: io.BytesIO(data),
        }
        with dezek.open(inputs[given]()) as archive:
            assert [(i.filename, i.CRC, i.file_size, i.offset) for i in archive] == expected_infos
            assert files_of(archive) == expected
            assert archive.test() == []


def test_names_take_either_separator_and_members_read_alike(tree, tmp_path):
    path = zekpack(tmp_path / "arc.zek", tree)
    with dezek.open(path) as archive:
        info = archive.getinfo("docs/deep/noise.bin")
        assert archive.getinfo("docs\\deep\\noise.bin") is info
        assert "docs\\deep\\noise.bin" in archive and "nothing" not in archive
        assert info.orig_filename == "docs\\deep\\noise.bin"
        assert archive.read(info) == archive.read("docs\\deep\\noise.bin")
        with pytest.raises(KeyError):
            archive.getinfo("docs/none.txt")
        with pytest.raises(KeyError):
            archive.read("none")
        assert archive.namelist() == [i.filename for i in archive.infolist()]
        assert len(archive) == len(archive.namelist())
    with pytest.raises(ValueError):
        archive.namelist()


def test_code_page_names(tmp_path):
    # Stored MS-DOS names are bytes of a code page: 0x80 0x81 are "Çü" in
    # 437 and "АБ" in 866 (only ASCII is lower-cased).  Unix names are UTF-8 as they are.
    path = zekbuild(
        tmp_path / "names.zek",
        "archive",
        "file \\x80\\x81.TXT text=dos host=0 attr=0x20",
        "file \\xd0\\x96.txt text=unix host=3 attr=0x81a4",
    )
    with dezek.open(path) as archive:
        assert archive.namelist() == ["Çü.txt", "Ж.txt"]
        assert archive.read("Çü.txt") == b"dos"
        assert archive.getinfo("Çü.txt").name_bytes == b"\x80\x81.TXT"
    with dezek.open(path, codepage=866) as archive:
        assert archive.namelist() == ["АБ.txt", "Ж.txt"]
        archive.extractall(tmp_path / "out")
    assert (tmp_path / "out" / "АБ.txt").read_bytes() == b"dos"
    assert (tmp_path / "out" / "Ж.txt").read_bytes() == b"unix"
    with pytest.raises(dezek.UnusableCodePage) as caught:
        dezek.open(path, codepage=999)
    assert isinstance(caught.value, ValueError)


def test_a_volume_without_the_rest(tree, tmp_path):
    path = zekpack(tmp_path / "arc.zek", tree, "-v", "40k")
    # Bytes and file objects are one volume: the chain goes on elsewhere.
    with pytest.raises(dezek.MissingVolume) as caught:
        dezek.open(path.read_bytes())
    assert caught.value.code == dezek.ErrorCode.volume_declined
    (tmp_path / "arc.z01").unlink()
    with pytest.raises(dezek.MissingVolume) as caught:
        dezek.open(path)
    assert caught.value.volume.endswith("arc.z01")
    with dezek.open(path, tolerate_damage=True) as archive:
        assert [d.kind for d in archive.damage] == ["missing_volume"]
        assert archive.damage[0].volume_name.endswith("arc.z01")


def test_opened_at_a_later_volume(tree, tmp_path):
    zekpack(tmp_path / "arc.zek", tree, "-v", "40k")
    with dezek.open(tmp_path / "arc.z00") as archive:
        first = archive.infolist()[0]
        assert first.split_before
        with pytest.raises(dezek.MissingVolume):
            archive.read(first)
        with pytest.raises(dezek.MissingVolume):
            archive.extract(first, tmp_path / "out")
        for info in archive.infolist()[1:]:
            assert archive.read(info) == (tree / info.filename).read_bytes()
    zekpack(tmp_path / "solid.zek", tree, "-s", "-v", "40k")
    with dezek.open(tmp_path / "solid.z00") as archive:
        with pytest.raises(dezek.MissingVolume) as caught:
            archive.read(archive.infolist()[-1])
        assert caught.value.code == dezek.ErrorCode.first_volume_required
