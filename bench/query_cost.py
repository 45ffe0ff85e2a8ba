#!/usr/bin/env python3
"""Per-query cost of the counter, measured through the whole program.

Runs each executable on many queries of n and on as many queries of 0, takes the best of
several rounds of CPU time (user + system) for each, and reports the difference per query:
what computing p(n) costs, without the dialogue around it. With several executables the
rounds alternate between them, so that they are measured side by side.

    python3 bench/query_cost.py build/integer-splitting [OTHER-EXECUTABLE ...]
"""

import argparse
import os
import subprocess
import tempfile


def additions(n):
    """The additions the counter makes for n: over part sizes i = 2..n and multiples k*i <= n,
    one for every m from k*i to n."""
    return sum(n - k * i + 1 for i in range(2, n + 1) for k in range(1, n // i + 1))


def cpu_seconds(executable, input_file):
    """CPU time of one run of executable reading input_file, output discarded."""
    with open(input_file, "rb") as stdin, open(os.devnull, "wb") as stdout:
        child = subprocess.Popen([executable], stdin=stdin, stdout=stdout)
        _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        raise SystemExit(f"{executable} failed with status {status}")
    return usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("executables", nargs="+")
    parser.add_argument("--queries", type=int, default=2000, help="queries per run")
    parser.add_argument("--rounds", type=int, default=7, help="runs per figure; the best counts")
    parser.add_argument("--n", type=int, nargs="+", default=[100, 200, 416])
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        inputs = {}
        for n in [0] + args.n:
            inputs[n] = os.path.join(scratch, f"{n}.txt")
            with open(inputs[n], "w") as f:
                f.write(f"{n}\n" * args.queries + "-1\n")

        best = {}
        for _ in range(args.rounds):
            for n in inputs:
                for executable in args.executables:
                    seconds = cpu_seconds(executable, inputs[n])
                    key = (executable, n)
                    best[key] = min(best.get(key, seconds), seconds)

    print(f"{args.queries} queries a run, best of {args.rounds} runs, minus as many queries of 0")
    print(f"{'n':>5} {'additions':>10} {'us/query':>10} {'adds/ns':>8} {'vs first':>9}  executable")
    for n in args.n:
        first = None
        for executable in args.executables:
            per_query = (best[(executable, n)] - best[(executable, 0)]) / args.queries
            first = first or per_query
            rate = additions(n) / (per_query * 1e9) if per_query > 0 else float("inf")
            ratio = first / per_query if per_query > 0 else float("inf")
            print(f"{n:>5} {additions(n):>10} {per_query * 1e6:>10.2f} {rate:>8.2f} "
                  f"{ratio:>8.2f}x  {executable}")


if __name__ == "__main__":
    main()
