#!/usr/bin/env python3
"""A person's query, by the program's own time line: the first query of a fresh process, queries
a second apart, and queries in a row.

Someone at the console types one number: that query is the first of its process, or comes after
seconds idle, with the program's code and rows out of the caches. For each executable and n the
script reads the "Running time" lines the program prints (CPU time by clock() on Linux, to
10 us) in three ways:

- fresh: --fresh (101) rounds, each starting every executable once in turn, which answers one
  query of n and ends: the median and the mean over the processes, and the median over the
  rounds of the first executable's time over each one's (above 1: this one is faster);
- apart: each executable in a process of its own, fed --apart (10) queries of n --gap (1)
  seconds apart, the processes started a fraction of the gap after each other so that no two
  queries meet; the mean and median of the queries after the first;
- in a row: --in-a-row (1,000) queries of n in one process; the mean of the second half.

    python3 bench/first_query.py build/integer-splitting build-avx2/integer-splitting \\
        ../old/build/integer-splitting --label ../old/build/integer-splitting=old [--n 416]

Executables are named as bench/query_cost.py names them (COUNTER_VARIANT from the CMakeCache.txt
beside each, or --label PATH=NAME). The time line covers computing p(n) and writing its result
line. Its 10 us steps make a median move in steps of 0.01 ms: the mean tells smaller changes,
and the round ratios of two programs of about the same speed come out 1.00 often. The first
call of the counter alone, timed by the steady clock, is compare_counters.py's "fresh" figure.
Apart takes --gap times --apart seconds for each n; --apart 0 and --in-a-row 0 leave them out.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from query_cost import line_names  # noqa: E402  (the same names as query_cost.py's lines)

RUNNING_TIME = re.compile(rb"^Running time[^ \r\n]* ([0-9]+\.[0-9]{2}) ms\r?$", re.M)


def running_times(path, output, queries):
    """The milliseconds of the Running time lines in one run's output, queries of them."""
    times = [float(t) for t in RUNNING_TIME.findall(output)]
    if len(times) != queries:
        raise SystemExit(f"{path}: {len(times)} Running time lines for {queries} queries")
    return times


def fresh(paths, n, rounds):
    """The time line of the one query of a fresh process, rounds processes of each."""
    times = {path: [] for path in paths}
    for k in range(rounds):
        for path in paths[k % len(paths):] + paths[:k % len(paths)]:
            done = subprocess.run([path], input=f"{n}\n-1\n".encode(), capture_output=True,
                                  check=False)
            if done.returncode != 0:
                raise SystemExit(f"{path} failed with status {done.returncode}")
            times[path] += running_times(path, done.stdout, 1)
    return times


def apart(paths, n, queries, gap):
    """The time lines of queries gap seconds apart, each executable in its own process."""
    times = {}

    def feed(path, delay):
        child = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        time.sleep(delay)
        for _ in range(queries):
            child.stdin.write(f"{n}\n".encode())
            child.stdin.flush()
            time.sleep(gap)
        child.stdin.write(b"-1\n")
        child.stdin.close()
        times[path] = running_times(path, child.stdout.read(), queries)
        if child.wait() != 0:
            raise SystemExit(f"{path} failed with status {child.returncode}")

    feeders = [threading.Thread(target=feed, args=(path, gap * 0.9 * k / len(paths)))
               for k, path in enumerate(paths)]
    for feeder in feeders:
        feeder.start()
    for feeder in feeders:
        feeder.join()
    return times


def in_a_row(path, n, queries):
    done = subprocess.run([path], input=(f"{n}\n" * queries + "-1\n").encode(),
                          capture_output=True, check=False)
    if done.returncode != 0:
        raise SystemExit(f"{path} failed with status {done.returncode}")
    return running_times(path, done.stdout, queries)


def processor():
    """The processor's family and model, as /proc/cpuinfo gives them."""
    fields = {}
    try:
        with open("/proc/cpuinfo", encoding="utf-8", errors="replace") as cpuinfo:
            for line in cpuinfo:
                key, _, value = line.partition(":")
                fields.setdefault(key.strip(), value.strip())
    except OSError:
        return "processor unknown"
    return (f"{fields.get('model name', '?')}, family {fields.get('cpu family', '?')} "
            f"model {fields.get('model', '?')}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("executables", nargs="+")
    parser.add_argument("--n", type=int, nargs="+", default=[100, 200, 416])
    parser.add_argument("--fresh", type=int, default=101, help="fresh processes of each")
    parser.add_argument("--apart", type=int, default=10, help="queries a gap apart")
    parser.add_argument("--gap", type=float, default=1.0, help="seconds between them")
    parser.add_argument("--in-a-row", type=int, default=1000, help="queries in a row")
    parser.add_argument("--label", action="append", default=[], metavar="PATH=NAME")
    args = parser.parse_args()
    paths = args.executables
    names = dict(zip(paths, line_names(paths, args.label)))
    width = max(len(name) for name in names.values())

    print(f"{processor()}; the program's Running time lines, ms")
    for n in args.n:
        if args.fresh > 0:
            times = fresh(paths, n, args.fresh)
            first = times[paths[0]]
            print(f"n = {n}, the first query of a fresh process, {args.fresh} processes each: "
                  f"median, mean, median of the rounds' {names[paths[0]]}/this")
            for path in paths:
                ratio = statistics.median(f / max(t, 0.005) for f, t in zip(first, times[path]))
                print(f"  {names[path]:{width}} {statistics.median(times[path]):6.3f} "
                      f"{statistics.mean(times[path]):7.4f} {ratio:6.2f}x   {path}")
        if args.apart > 0:
            times = apart(paths, n, args.apart, args.gap)
            print(f"n = {n}, queries {args.gap:g} s apart, the {args.apart - 1} after the "
                  "first: mean, median")
            for path in paths:
                later = times[path][1:] or times[path]
                print(f"  {names[path]:{width}} {statistics.mean(later):7.4f} "
                      f"{statistics.median(later):6.3f}   {path}")
        if args.in_a_row > 0:
            print(f"n = {n}, {args.in_a_row} queries in a row: the mean of the second half")
            for path in paths:
                times = in_a_row(path, n, args.in_a_row)
                print(f"  {names[path]:{width}} "
                      f"{statistics.mean(times[len(times) // 2:]):7.4f}   {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
