"""A member far larger than the memory the reading may take: 200 MB of
text that packs to little, read in pieces, with the process's peak memory
(resource.getrusage) staying far below it.  In a file of its own, so that
the peak is this test's (ctest runs each file in a process)."""

import hashlib
import io
import resource

import pytest

import dezek
from conftest import zekpack

LINES = b"".join(b"%08d all work and no play makes a dull archive\n" % i for i in range(1000))
REPEATS = (200 << 20) // len(LINES)
SIZE = REPEATS * len(LINES)


@pytest.fixture(scope="module")
def big(tmp_path_factory):
    folder = tmp_path_factory.mktemp("big")
    (folder / "in").mkdir()
    source = folder / "in" / "big.txt"
    digest = hashlib.sha256()
    with open(source, "wb") as out:
        for _ in range(REPEATS):
            out.write(LINES)
            digest.update(LINES)
    archive = zekpack(folder / "big.zek", folder / "in", "-1")
    source.unlink()
    return archive, digest.hexdigest()


def peak_mib():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024


def test_a_large_member_streams_in_little_memory(big):
    archive_path, expected = big
    assert archive_path.stat().st_size < SIZE // 100
    before = peak_mib()
    digest = hashlib.sha256()
    with dezek.open(archive_path) as archive, archive.open("big.txt") as member:
        assert member.info.file_size == SIZE
        while True:
            piece = member.read(1 << 20)
            if not piece:
                break
            digest.update(piece)
    assert digest.hexdigest() == expected
    # The peak grew by far less than the member (a window and a piece).
    assert peak_mib() - before < 40
    assert peak_mib() < SIZE / (1 << 20) / 2


def test_the_stream_works_as_a_binary_file(big):
    archive_path, _ = big
    with dezek.open(archive_path.read_bytes()) as archive, archive.open("big.txt") as member:
        assert member.readable() and not member.seekable()
        buffer = bytearray(len(LINES))
        assert member.readinto(buffer) == len(LINES) and buffer == LINES
        assert len(member.read1(1 << 16)) <= 1 << 16
        text = io.TextIOWrapper(member, encoding="ascii")
        assert text.readline().endswith("a dull archive\n")
        assert text.readline()[8:] == " all work and no play makes a dull archive\n"
        text.detach()
    with pytest.raises(ValueError):
        member.read(1)
