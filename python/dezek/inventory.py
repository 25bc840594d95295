"""Inventory of a collection of Zek archives, spread over a Dask cluster.

    python3 -m dezek.inventory DIR_OR_GLOB... -o rows.jsonl [--workers N]
    python3 -m dezek.inventory DIR_OR_GLOB... -o rows.jsonl --scheduler tcp://host:8786

Every archive found (``*.zek`` below each folder, or the files a glob
matches) is tested entry by entry, reading past damage, and one JSON object
per line goes to the output:

* one row per entry: ``archive``, ``path``, ``size``, ``crc32`` (8 hex
  digits), ``date`` (ISO 8601, the stored local time with this machine's
  offset, or null when the stored date is no real date), ``ok`` (its
  data came back whole and matched its CRC-32) and ``damage`` (the damage
  reports that name it as lost);
* one row per archive, with ``path`` null: ``entries``, ``bad`` (the number
  of files not ok, those damage took whole among them), ``lost`` (the
  paths of the files damage took whole: they have no entry row of their
  own), ``header_errors`` (headers whose check failed: the main header's and
  those of entries, used as read, and of files lost with them), ``damage`` (every damage report of
  the archive) and ``error`` (why it could not be read at all, else null).
  Every key is there also when the archive could not be read.

Rows come in the order the archives finish, an archive's rows together.

Without ``--scheduler`` the work runs on a local cluster of ``--workers``
processes (default: one per core).  With it, the same command sends the
work to an existing Dask scheduler, whose workers may be on many machines:
each worker must be able to ``import dezek`` and to read the archives at
the same paths (a shared file system).  Each task opens its own archives;
results are written as they arrive and only a bounded number of tasks is
in flight, so memory does not grow with the size of the collection.
"""

from __future__ import annotations

import argparse
import glob
import json
import os
import sys
from typing import Iterable, Iterator

ARCHIVE_SUFFIX = ".zek"


def find_archives(sources: Iterable[str]) -> Iterator[str]:
    """The archives named by folders (searched below) and globs, each once."""
    seen = set()
    for source in sources:
        if os.path.isdir(source):
            found = []
            for folder, dirs, files in os.walk(source):
                dirs.sort()
                found.extend(
                    os.path.join(folder, name)
                    for name in sorted(files)
                    if name.lower().endswith(ARCHIVE_SUFFIX)
                )
        else:
            found = sorted(glob.glob(source, recursive=True)) or ([source] if os.path.exists(source) else [])
        for path in found:
            key = os.path.realpath(path)
            if key not in seen and os.path.isfile(path):
                seen.add(key)
                yield path


def _damage_row(report) -> dict:
    return {
        "kind": report.kind,
        "volume": report.volume_name,
        "offset": report.offset,
        "length": report.length,
        "lost": report.lost_path or None,
    }


def inventory_archive(path: str, codepage: int = 437) -> list[dict]:
    """The rows of one archive: its entries, then the archive's own row."""
    import dezek  # imported on the worker

    summary = {
        "archive": path,
        "path": None,
        "entries": 0,
        "bad": 0,
        "lost": [],
        "header_errors": 0,
        "damage": [],
        "error": None,
    }
    rows: list[dict] = []
    try:
        # One thread per task: the cluster spreads the archives over the cores.
        with dezek.open(path, codepage=codepage, tolerate_damage=True, threads=1) as archive:
            bad = set(archive.test())
            damage = [_damage_row(report) for report in archive.damage]
            infos = archive.infolist()
            # A damage report names a lost file at the place of its header;
            # a later piece found without its start is listed there too, with
            # a sound header of its own.  The other files it names have no
            # entry: damage took them whole, header and all.
            places = {(info.volume, info.offset): info for info in infos}
            pieces, lost = set(), []
            for report in archive.damage:
                if not report.lost_path:
                    continue
                piece = places.get((report.volume, report.offset))
                if piece is not None and piece.split_before:
                    pieces.add(id(piece))
                else:
                    lost.append(report.lost_path)
            for info in infos:
                if info.is_dir():
                    continue
                modified = info.modified.isoformat() if info.modified is not None else None
                rows.append(
                    {
                        "archive": path,
                        "path": info.filename,
                        "size": info.file_size,
                        "crc32": f"{info.CRC:08x}",
                        "date": modified,
                        "ok": info.filename not in bad and id(info) not in pieces,
                        "uncertain": info.uncertain,
                        "damage": [d for d in damage if d["lost"] == info.filename],
                    }
                )
            summary["entries"] = len(rows)
            summary["bad"] = sum(1 for row in rows if not row["ok"]) + len(lost)
            summary["lost"] = lost
            summary["header_errors"] = (
                sum(1 for info in infos if not info.header_ok) + (not archive.main_header_ok) + len(lost)
            )
            summary["damage"] = damage
    except dezek.Error as error:
        summary["error"] = str(error)
    except OSError as error:
        summary["error"] = str(error)
    rows.append(summary)
    return rows


def inventory_batch(paths: list[str], codepage: int = 437) -> tuple[str, int, int]:
    """The rows of several archives as JSON Lines text, with the number of
    archives and of archives with a problem.  One task carries a batch, so
    that the scheduler's cost per task is spread over enough work; the rows
    leave the worker as text, so that the one process writing them does
    not turn each into JSON itself."""
    lines: list[str] = []
    problems = 0
    for path in paths:
        rows = inventory_archive(path, codepage)
        summary = rows[-1]
        problems += bool(summary["error"] or summary["bad"] or summary["header_errors"] or summary["damage"])
        lines.extend(json.dumps(row, ensure_ascii=False) + "\n" for row in rows)
    return "".join(lines), len(paths), problems


def batches(paths: Iterable[str], size: int) -> Iterator[list[str]]:
    batch: list[str] = []
    for path in paths:
        batch.append(path)
        if len(batch) == size:
            yield batch
            batch = []
    if batch:
        yield batch


def run(paths: Iterable[str], out, client, codepage: int, batch_size: int, in_flight: int) -> tuple[int, int]:
    """Sends the batches to the cluster, keeping at most `in_flight` of them
    pending, and writes each one's rows as it completes.  Returns the number
    of archives and of archives with a problem."""
    from distributed import as_completed

    # The tasks name this module's function by reference, so that workers
    # import it from their own dezek package (as __main__, run with -m, it
    # would be shipped by value instead).
    from dezek import inventory

    archives = problems = 0
    pending = iter(batches(paths, batch_size))
    running = as_completed()
    for batch in pending:
        running.add(client.submit(inventory.inventory_batch, batch, codepage, pure=False))
        if running.count() >= in_flight:
            break
    for future in running:
        text, done, bad = future.result()
        out.write(text)
        archives += done
        problems += bad
        future.release()
        following = next(pending, None)
        if following is not None:
            running.add(client.submit(inventory.inventory_batch, following, codepage, pure=False))
    return archives, problems


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(
        prog="python3 -m dezek.inventory",
        description="Test every Zek archive of a collection and write one JSON row per entry.",
    )
    parser.add_argument("sources", nargs="+", metavar="DIR_OR_GLOB", help="folders to search for *.zek, or globs")
    parser.add_argument("-o", "--output", required=True, help="the JSON Lines file to write ('-' for standard output)")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler, e.g. tcp://host:8786")
    parser.add_argument("--workers", type=int, default=None, help="local worker processes (default: one per core)")
    parser.add_argument("--codepage", type=int, default=437, help="code page of MS-DOS names (default 437)")
    parser.add_argument("--batch", type=int, default=16, help="archives per task (default 16)")
    parser.add_argument(
        "--connect-timeout", type=float, default=10, help="seconds to wait for --scheduler (default 10)"
    )
    args = parser.parse_args(argv)
    if args.workers is not None and args.workers < 1:
        parser.error("--workers must be at least 1")
    if args.batch < 1:
        parser.error("--batch must be at least 1")

    from distributed import Client, LocalCluster

    if args.scheduler:
        cluster = None
        try:
            client = Client(args.scheduler, timeout=args.connect_timeout)
        except (OSError, ValueError, TimeoutError) as error:
            print(f"{parser.prog}: cannot reach the scheduler at {args.scheduler}: {error}", file=sys.stderr)
            return 2
    else:
        workers = args.workers or os.cpu_count() or 1
        cluster = LocalCluster(
            n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None, silence_logs=40
        )
        client = Client(cluster)
    try:
        slots = sum(client.nthreads().values()) or 1
        out = sys.stdout if args.output == "-" else open(args.output, "w", encoding="utf-8")
        try:
            archives, problems = run(find_archives(args.sources), out, client, args.codepage, args.batch, 4 * slots)
        finally:
            if out is not sys.stdout:
                out.close()
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    print(f"{archives} archives, {problems} with problems", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
