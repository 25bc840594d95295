"""Threads: four at once reading one ZekFile (from a path, bytes or a file
object shared by all), testing and extracting, give what one thread gives.
That unpacking lets go of the GIL, so that threads scale, is measured by
bench/python_threads.py."""

import concurrent.futures

import pytest

import dezek
from conftest import tree_files, zekpack


@pytest.fixture(scope="module", params=["plain", "solid"])
def archive_path(request, tmp_path_factory):
    root = tmp_path_factory.mktemp("threads-tree")
    for i in range(4):
        text = b"".join(b"file %d line %d\n" % (i, n) for n in range(60_000 + i * 5000))
        (root / ("part%d.txt" % i)).write_bytes(text)
    (root / "small.txt").write_bytes(b"small\n")
    options = ["-s"] if request.param == "solid" else []
    return zekpack(tmp_path_factory.mktemp("threads") / "arc.zek", root, *options), root


@pytest.mark.parametrize("given", ["path", "bytes", "file"])
def test_four_threads_read_one_archive(given, archive_path):
    path, root = archive_path
    expected = tree_files(root)
    with open(path, "rb") as handle:
        source = {"path": path, "bytes": path.read_bytes(), "file": handle}[given]
        with dezek.open(source) as archive:
            names = archive.namelist()

            def read_all(turn):
                # Each thread in its own order, in pieces.
                order = names[turn:] + names[:turn]
                got = {}
                for name in order:
                    with archive.open(name) as member:
                        got[name] = b"".join(iter(lambda: member.read(50_000), b""))
                return got

            with concurrent.futures.ThreadPoolExecutor(4) as pool:
                results = list(pool.map(read_all, range(4)))
    for got in results:
        assert got == expected


def test_four_threads_test_and_extract(archive_path, tmp_path):
    path, root = archive_path
    expected = tree_files(root)
    with dezek.open(path) as archive:

        def run(turn):
            assert archive.test() == []
            archive.extractall(tmp_path / str(turn))
            return tree_files(tmp_path / str(turn))

        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            for got in pool.map(run, range(4)):
                assert got == expected
