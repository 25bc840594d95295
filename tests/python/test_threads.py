"""Threads: four at once reading one ZekFile (from a path, bytes or a file
object shared by all), testing and extracting, give what one thread gives;
and unpacking lets go of the GIL."""

import concurrent.futures
import sys
import threading
import time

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


def test_unpacking_lets_other_threads_run(tmp_path):
    # While one call unpacks ~60 MB (some 40 ms), a Python thread counting
    # goes on at a tenth or more of the pace it keeps while the reader
    # sleeps (about half, on two cores); were the GIL held, it would count
    # for one switch interval (1 ms here) at most.
    root = tmp_path / "in"
    root.mkdir()
    (root / "big.txt").write_bytes(b"".join(b"%06d gil\n" % n for n in range(5000)) * 1300)
    path = zekpack(tmp_path / "big.zek", root, "-1")
    count = [0]
    stop = threading.Event()

    def counting():
        while not stop.is_set():
            count[0] += 1

    interval = sys.getswitchinterval()
    sys.setswitchinterval(0.001)
    counter = threading.Thread(target=counting)
    counter.start()
    try:
        start, began = count[0], time.perf_counter()
        time.sleep(0.05)
        pace = (count[0] - start) / (time.perf_counter() - began)
        with dezek.open(path) as archive, archive.open("big.txt") as member:
            buffer = bytearray(member.info.file_size)
            start, began = count[0], time.perf_counter()
            assert member.readinto(buffer) == len(buffer)
            took = time.perf_counter() - began
            counted = count[0] - start
    finally:
        stop.set()
        counter.join()
        sys.setswitchinterval(interval)
    assert took > 0.005
    assert counted > 0.1 * pace * took
