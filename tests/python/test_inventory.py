"""The collection inventory, python3 -m dezek.inventory: every archive of a
folder tree tested, one row per entry and one per archive, on a local
cluster of its own and on a running scheduler named to it; an archive's
rows, made on a worker, on their own."""

import json
import os
import subprocess
import sys

import pytest

from conftest import zekbuild
from dezek import inventory as inventory_module


def needs_distributed():
    return pytest.importorskip("distributed")


@pytest.fixture(scope="module")
def collection(tmp_path_factory):
    root = tmp_path_factory.mktemp("collection")
    (root / "sub").mkdir()
    zekbuild(root / "sound.zek", "archive", "file a.txt text=alpha", "file docs/b.txt text=beta")
    zekbuild(root / "sub" / "crc.ZEK", "archive", "file good.txt text=good", "file bad.txt text=x crc=1")
    (root / "sub" / "junk.zek").write_bytes(b"not an archive at all")
    (root / "notes.txt").write_bytes(b"not looked at: not a .zek name")
    return root


def inventory(*arguments, cwd=None):
    return subprocess.run(
        [sys.executable, "-m", "dezek.inventory", *arguments],
        cwd=cwd,
        capture_output=True,
        text=True,
        timeout=120,
    )


def rows_of(path):
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f]


def check_rows(rows, root):
    entries = {(os.path.relpath(r["archive"], root), r["path"]): r for r in rows if r["path"] is not None}
    archives = {os.path.relpath(r["archive"], root): r for r in rows if r["path"] is None}
    assert sorted(archives) == ["sound.zek", "sub/crc.ZEK", "sub/junk.zek"]
    assert sorted(entries) == [
        ("sound.zek", "a.txt"),
        ("sound.zek", "docs/b.txt"),
        ("sub/crc.ZEK", "bad.txt"),
        ("sub/crc.ZEK", "good.txt"),
    ]
    a = entries[("sound.zek", "a.txt")]
    assert a["size"] == 5 and a["ok"] is True and a["damage"] == []
    assert len(a["crc32"]) == 8
    assert entries[("sub/crc.ZEK", "good.txt")]["ok"] is True
    assert entries[("sub/crc.ZEK", "bad.txt")]["ok"] is False
    assert archives["sound.zek"] == dict(archives["sound.zek"], entries=2, bad=0, damage=[], error=None)
    assert archives["sub/crc.ZEK"]["bad"] == 1
    assert "not a Zek archive" in archives["sub/junk.zek"]["error"]
    # An archive's rows come together, its own row last.
    order = [r["archive"] for r in rows]
    for archive in set(order):
        first = order.index(archive)
        last = len(order) - order[::-1].index(archive) - 1
        assert all(o == archive for o in order[first : last + 1])
        assert rows[last]["path"] is None


def test_a_local_cluster_inventories_a_folder_tree(collection, tmp_path):
    needs_distributed()
    out = tmp_path / "rows.jsonl"
    run = inventory(str(collection), "-o", str(out), "--workers", "1", "--batch", "2")
    assert run.returncode == 1, run.stderr  # two archives have problems
    assert "3 archives, 2 with problems" in run.stderr
    check_rows(rows_of(out), collection)


def test_a_running_scheduler_gets_the_work(collection, tmp_path):
    distributed = needs_distributed()
    out = tmp_path / "rows.jsonl"
    with distributed.LocalCluster(
        n_workers=1, threads_per_worker=2, processes=False, protocol="tcp", dashboard_address=None
    ) as cluster:
        run = inventory(str(collection / "**" / "*.[zZ][eE][kK]"), "-o", str(out), "--scheduler", cluster.scheduler_address)
        assert run.returncode == 1, run.stderr
    check_rows(rows_of(out), collection)


@pytest.mark.parametrize(
    "arguments, says",
    [
        (["-o"], "usage:"),
        (["x", "-o", "y", "--workers", "0"], "usage:"),
        (["x"], "usage:"),
        (["x", "-o", "y", "--scheduler", "tcp://127.0.0.1:1", "--connect-timeout", "1"], "cannot reach the scheduler"),
    ],
)
def test_wrong_command_lines_are_refused(arguments, says, tmp_path):
    needs_distributed()
    run = inventory(*arguments, cwd=tmp_path)
    assert run.returncode == 2
    assert says in run.stderr
    assert "Traceback" not in run.stderr


@pytest.mark.parametrize(
    "damaged, bad, lost, header_errors",
    [
        # b.txt's header fails its check and claims more than there is: the
        # walk searches past it, and b.txt is lost, header and all.
        ("file b.txt text=bravo badcrc packed=9999", 1, ["b.txt"], 1),
        # A block of no known type: damage that took nothing with it.
        ("block type=0x60 size=7", 0, [], 0),
        # A header that fails its check, used as read: the data is sound.
        ("file b.txt text=bravo badcrc", 0, [], 1),
    ],
    ids=["member-lost", "damage-only", "header-only"],
)
def test_damage_counts_and_makes_a_problem(damaged, bad, lost, header_errors, tmp_path):
    path = zekbuild(tmp_path / "x.zek", "archive", "file a.txt text=alpha", damaged, "file c.txt text=charlie")
    text, archives, problems = inventory_module.inventory_batch([str(path)])
    summary = json.loads(text.splitlines()[-1])
    assert (summary["bad"], summary["lost"], summary["header_errors"]) == (bad, lost, header_errors)
    assert (archives, problems) == (1, 1)


def test_an_unreadable_archive_has_every_key(tmp_path):
    junk = tmp_path / "junk.zek"
    junk.write_bytes(b"not an archive at all")
    (summary,) = inventory_module.inventory_archive(str(junk))
    assert summary == dict(summary, entries=0, bad=0, lost=[], header_errors=0, damage=[])
    assert "not a Zek archive" in summary["error"]
