"""extract() and extractall() go through the engine's extraction: the
tree comes back with its dates and modes, members are chosen by name or by
a function, and nothing is written outside the destination, whatever is
planted in it."""

import os
import stat

import pytest

import dezek
from conftest import tree_files, zekbuild, zekpack


@pytest.fixture(scope="module")
def packed(tree, tmp_path_factory):
    return zekpack(tmp_path_factory.mktemp("extract") / "arc.zek", tree)


def test_extractall_gives_back_the_tree(packed, tree, tmp_path):
    old = os.umask(0o022)
    try:
        with dezek.open(packed) as archive:
            archive.extractall(tmp_path / "out")
            infos = archive.infolist()
    finally:
        os.umask(old)
    out = tmp_path / "out"
    assert tree_files(out) == tree_files(tree)
    for info in infos:
        written = os.stat(out / info.filename)
        if not info.is_dir():
            assert written.st_mtime == info.modified.timestamp()
            # The mode ZekInfo gives, less the umask for non-Unix entries.
            umask = 0 if info.host_os == dezek.UNIX else 0o022
            assert stat.S_IMODE(written.st_mode) == info.mode & 0o777 & ~umask
    assert stat.S_IMODE(os.stat(out / "tool.sh").st_mode) == 0o755
    assert stat.S_IMODE(os.stat(out / "locked.txt").st_mode) == 0o444


def test_members_by_name_info_or_function(packed, tmp_path):
    with dezek.open(packed) as archive:
        written = archive.extract("docs\\guide.txt", tmp_path / "one")
        assert written == str(tmp_path / "one" / "docs" / "guide.txt")
        assert tree_files(tmp_path / "one") == {"docs/guide.txt": archive.read("docs/guide.txt")}
        archive.extractall(tmp_path / "some", members=[archive.getinfo("readme.txt"), "Mixed/NOTE.TXT"])
        assert sorted(tree_files(tmp_path / "some")) == ["Mixed/NOTE.TXT", "readme.txt"]
        archive.extractall(tmp_path / "txt", members=lambda info: info.filename.endswith(".txt"))
        assert sorted(tree_files(tmp_path / "txt")) == [
            "docs/guide.txt",
            "empty.txt",
            "locked.txt",
            "readme.txt",
        ]
        with pytest.raises(KeyError):
            archive.extractall(tmp_path / "none", members=["no/such.txt"])
        # What the function raises stops the run and comes through.
        seen = []

        def choose(info):
            seen.append(info.filename)
            raise LookupError("no")

        with pytest.raises(LookupError):
            archive.extractall(tmp_path / "raises", members=choose)
        assert len(seen) == 1
        assert tree_files(tmp_path / "raises") == {}


def test_overwrite_false_refuses_taken_names(packed, tmp_path):
    (tmp_path / "readme.txt").write_bytes(b"mine")
    with dezek.open(packed) as archive:
        with pytest.raises(dezek.ExtractError) as caught:
            archive.extractall(tmp_path, members=["readme.txt"], overwrite=False)
        assert caught.value.failures == [("readme.txt", "exists")]
        assert (tmp_path / "readme.txt").read_bytes() == b"mine"
        archive.extractall(tmp_path, members=["readme.txt"])
        assert (tmp_path / "readme.txt").read_bytes() == b"Read me first.\n"


@pytest.mark.parametrize("solid", [False, True])
def test_planted_symlinks_are_never_written_through(solid, tmp_path):
    flags = "flags=0x08" if solid else ""
    pack = "pack" if solid else ""
    path = zekbuild(
        tmp_path / "arc.zek",
        ("archive " + flags).strip(),
        "file a\\\\f.txt text=evil-a " + pack,
        "file f.txt text=evil-f " + pack,
        "file last.txt text=last " + pack,
    )
    out, outside = tmp_path / "out", tmp_path / "outside"
    out.mkdir()
    (outside / "a").mkdir(parents=True)
    (outside / "f.txt").write_bytes(b"original")
    os.symlink("../outside", out / "a")  # a folder on the way
    os.symlink("../outside/f.txt", out / "f.txt")  # a file at the name
    with dezek.open(path) as archive:
        with pytest.raises(dezek.ExtractError) as caught:
            archive.extractall(out)
    assert caught.value.failures == [("a/f.txt", "cannot_create")]
    # Nothing reached outside; the link at f.txt was replaced by a file.
    assert tree_files(outside) == {"f.txt": b"original"}
    assert os.path.islink(out / "a")
    assert not os.path.islink(out / "f.txt") and (out / "f.txt").read_bytes() == b"evil-f"
    assert (out / "last.txt").read_bytes() == b"last"


def test_names_that_climb_out_are_refused(tmp_path):
    path = zekbuild(
        tmp_path / "evil.zek",
        "archive",
        "file ..\\\\up.txt text=up",
        "file a\\\\..\\\\..\\\\up2.txt text=up2",
        "file ok.txt text=ok",
    )
    (tmp_path / "work").mkdir()
    with dezek.open(path) as archive:
        with pytest.raises(dezek.ExtractError) as caught:
            archive.extractall(tmp_path / "work" / "in")
    assert sorted(why for _, why in caught.value.failures) == ["cannot_create", "cannot_create"]
    assert tree_files(tmp_path / "work") == {"in/ok.txt": b"ok"}
    assert not (tmp_path / "up.txt").exists() and not (tmp_path / "up2.txt").exists()


def test_members_of_one_name(tmp_path):
    # By name the last of several wins, as in zipfile; a ZekInfo is the
    # member it describes, whichever of them.
    path = zekbuild(
        tmp_path / "twice.zek", "archive", "file a.txt text=first", "file b.txt text=b", "file a.txt text=second"
    )
    with dezek.open(path) as archive:
        first, _, last = archive.infolist()
        assert archive.getinfo("a.txt") is last
        assert archive.read("a.txt") == b"second"
        with archive.open("a.txt") as member:
            assert member.read() == b"second"
        assert archive.read(first) == b"first"
        for member, out, data in [(first, "one", b"first"), ("a.txt", "named", b"second"), (last, "last", b"second")]:
            written = archive.extract(member, tmp_path / out)
            assert written == str(tmp_path / out / "a.txt")
            assert tree_files(tmp_path / out) == {"a.txt": data}
        archive.extractall(tmp_path / "all-first", members=[first])
        assert tree_files(tmp_path / "all-first") == {"a.txt": b"first"}


def test_extract_returns_the_path_written_or_raises(tmp_path):
    path = zekbuild(
        tmp_path / "names.zek",
        "archive",
        "file \\x80\\x81.TXT text=dos host=0 attr=0x20",
        "file raw\\xff.txt text=raw host=3 attr=0x81a4",
        "dir DOCS attr=0x10",
        "dir ..\\\\up attr=0x10",
        "file ..\\\\up.txt text=up",
    )
    out = tmp_path / "work" / "out"
    with dezek.open(path) as archive:
        dos, raw, docs, up, up_file = archive.infolist()
        for info, data in [(dos, b"dos"), (raw, b"raw")]:
            written = archive.extract(info, out)
            assert os.path.dirname(written) == str(out)
            with open(written, "rb") as f:
                assert f.read() == data
        assert archive.extract(docs, out) == str(out / "docs") and (out / "docs").is_dir()
        for info in (up, up_file):
            with pytest.raises(dezek.ExtractError) as caught:
                archive.extract(info, out)
            assert caught.value.failures == [(info.filename, "cannot_create")]
    assert sorted(os.listdir(tmp_path / "work")) == ["out"]
    assert sorted(os.listdir(os.fsencode(out))) == sorted([os.fsencode("Çü.txt"), b"raw\xff.txt", b"docs"])
