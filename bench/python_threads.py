"""Python threads over the dezek module: the same archives tested by one
thread and by two (one per core), whole runs timed, medians of RUNS.
Unpacking lets go of the GIL, so two threads should take about half the
time of one on two idle cores.

    PYTHONPATH=BUILD/python /usr/bin/python3 bench/python_threads.py ZEKPACK [RUNS]
"""

import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import dezek


def main():
    zekpack = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with tempfile.TemporaryDirectory() as work:
        tree = os.path.join(work, "tree")
        os.mkdir(tree)
        with open(os.path.join(tree, "big.txt"), "wb") as f:
            f.write(b"".join(b"%06d line of text for the thread benchmark\n" % n for n in range(400_000)))
        archives = []
        for i in range(4):
            archive = os.path.join(work, "a%d.zek" % i)
            subprocess.run([zekpack, "-q", "-C", tree, archive, "."], check=True)
            archives.append(archive)

        def test(paths):
            for path in paths:
                with dezek.open(path) as zf:
                    assert zf.test() == []

        def timed(threads):
            shares = [archives[i::threads] for i in range(threads)]
            workers = [threading.Thread(target=test, args=(share,)) for share in shares]
            began = time.perf_counter()
            for worker in workers:
                worker.start()
            for worker in workers:
                worker.join()
            return time.perf_counter() - began

        one, two = [], []
        for _ in range(runs):
            one.append(timed(1))
            two.append(timed(2))
        m1, m2 = statistics.median(one), statistics.median(two)
        print("4 archives of %d bytes unpacked, %d runs" % (os.path.getsize(os.path.join(tree, "big.txt")), runs))
        print("threads  median s")
        print("1        %.3f" % m1)
        print("2        %.3f" % m2)
        print("speed-up: %.2fx" % (m1 / m2))


if __name__ == "__main__":
    main()
