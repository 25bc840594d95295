"""What the tests of the Python module share: the archive writers of the
build folder (zekpack for archives of real trees, zekbuild for archives
described line by line, damaged ones too) and a tree to pack.

ctest runs pytest with PYTHONPATH at BUILD/python (the package dezek as
built) and DEZEK_ZEKPACK and DEZEK_ZEKBUILD naming the two programs."""

import os
import random
import subprocess

import pytest

# Every file of the tree comes back with this time: zekpack -t.
PACKED_AT = "2024-03-05T06:07:08"
PACKED_DATE_TIME = (2024, 3, 5, 6, 7, 8)


def _tool(variable):
    path = os.environ.get(variable)
    if not path or not os.access(path, os.X_OK):
        pytest.fail("%s must name the program (ctest sets it)" % variable)
    return path


def zekpack(archive, source, *options):
    """Packs the folder `source` (its contents, names relative) into `archive`."""
    subprocess.run(
        [_tool("DEZEK_ZEKPACK"), "-q", "-t", PACKED_AT, *options, "-C", str(source), str(archive), "."],
        check=True,
        umask=0o022,
    )
    return archive


def zekbuild(archive, *lines):
    """Writes the archive that the recipe lines describe (tools/zekbuild/recipe.h)."""
    subprocess.run([_tool("DEZEK_ZEKBUILD"), str(archive), *lines], check=True)
    return archive


def tree_files(root):
    """{relative path: bytes} of every file below `root`."""
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, root)] = f.read()
    return files


@pytest.fixture(scope="session")
def tree(tmp_path_factory):
    """A small tree with what archives hold: text, incompressible bytes, an
    empty file, folders, an executable and a name with capitals (Unix
    entries), a read-only file, a file larger than a volume."""
    old = os.umask(0o022)
    try:
        root = tmp_path_factory.mktemp("tree")
        rng = random.Random(7)
        (root / "docs").mkdir()
        (root / "docs" / "deep").mkdir()
        (root / "Mixed").mkdir()
        (root / "readme.txt").write_bytes(b"Read me first.\n")
        (root / "empty.txt").write_bytes(b"")
        (root / "docs" / "guide.txt").write_bytes(b"".join(b"line %d of the guide\n" % i for i in range(4000)))
        (root / "docs" / "deep" / "noise.bin").write_bytes(bytes(rng.getrandbits(8) for _ in range(150_000)))
        (root / "Mixed" / "NOTE.TXT").write_bytes(b"capitals make a Unix entry\n")
        tool = root / "tool.sh"
        tool.write_bytes(b"#!/bin/sh\necho hi\n")
        tool.chmod(0o755)
        locked = root / "locked.txt"
        locked.write_bytes(b"read only\n")
        locked.chmod(0o444)
        return root
    finally:
        os.umask(old)
