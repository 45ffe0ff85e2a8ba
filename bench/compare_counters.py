#!/usr/bin/env python3
"""Two versions of the counter timed side by side in one process.

Builds bench/counter_timer.cpp with the program sources of two trees, an earlier version's
and this one's by default, each compiled as the program's Release build compiles it
(-O3, the same alignment and hardening flags, COUNTER_VARIANT as asked), then:

- runs it --runs times (3): each run times every n in rounds of calls of both counters, the
  two taking turns call by call, and gives each one's least time of a call and the median
  over the rounds of their ratio (the earlier's time over this one's: above 1, this one is
  faster);
- starts it --fresh times (101) for each counter and each n, one call in a fresh process,
  the two counters in turn: the cost of a user's single query, its code not yet in the
  processor's caches; the medians, their ratio and the median of the rounds' ratios (a
  round: one process of each, one after the other). Each counter is timed there in a timer
  of its own, built with it alone, so that its rows lie as in its own program: with both in
  one timer, the second's rows took a page fault more.

    python3 bench/compare_counters.py ../old [--new .] [--variant avx2] [--compiler g++]
    python3 bench/compare_counters.py . --old-compiler g++ --new-compiler clang++
    python3 bench/compare_counters.py . --old-variant avx2 --new-variant avx512

../old is a checkout of the earlier version (git worktree add ../old COMMIT); the second
form times this tree's counter built by GCC against the same built by clang, the third
two variants of one build. The machines
this runs on are shared and their speed drifts from one second to the next; a figure taken
from one process, the two counters call by call, meets the same drift in both, where two
processes timed one after the other do not. Two copies of one tree agree within a few per
cent at n = 100 and within 1% at 416 (--new and the old tree the same). Needs a C++17
compiler; a program for another processor (a 32-bit build) must run here.
"""

import argparse
import os
import shlex
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FLAGS = ["-O3", "-DNDEBUG", "-std=c++17", "-falign-functions=64", "-falign-loops=32",
         "-fstack-protector-strong", "-U_FORTIFY_SOURCE", "-D_FORTIFY_SOURCE=2", "-fPIE",
         "-pie"]


def source_of(tree):
    path = os.path.join(os.path.abspath(tree), "generationgFunction.cpp")
    if not os.path.exists(path):
        raise SystemExit(f"{tree}: no generationgFunction.cpp there")
    return path


def build(compilers, variants, sources, directory, extra):
    """Compiles each counter with its compiler, and the timer, and links them."""
    objects = []
    for name, compiler, variant, source in zip(("first", "second"), compilers, variants,
                                               sources):
        command = [compiler] + FLAGS + extra + [
            f"-DCOUNTER_SOURCE=\"{source}\"", f"-DCOUNTER_NAMESPACE={name}", "-c",
            os.path.join(HERE, "counter_timer.cpp"), "-o",
            os.path.join(directory, name + ".o")]
        if variant != "default":
            command.insert(1, f'-DCOUNTER_VARIANT="{variant}"')
        objects.append(command[-1])
        compile_or_stop(command)
    timer = os.path.join(directory, "counter_timer")
    compile_or_stop([compilers[0]] + FLAGS + [os.path.join(HERE, "counter_timer.cpp")] +
                    objects + ["-o", timer])
    # For the first call of a fresh process, a timer with each counter alone: its rows then
    # lie where they lie in its own program (see counter_timer.cpp).
    alone = []
    for version, obj in ((1, objects[0]), (2, objects[1])):
        alone.append(os.path.join(directory, f"counter_timer_{version}"))
        compile_or_stop([compilers[0]] + FLAGS + [f"-DONE_COUNTER={version}",
                                                  os.path.join(HERE, "counter_timer.cpp"),
                                                  obj, "-o", alone[-1]])
    return timer, alone


def compile_or_stop(command):
    done = subprocess.run(command, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise SystemExit(f"{shlex.join(command)} failed:\n{done.stdout}{done.stderr}")


def run(command):
    done = subprocess.run(command, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise SystemExit(f"{shlex.join(command)} failed with status {done.returncode}:\n"
                         f"{done.stdout}{done.stderr}")
    return done.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("old", help="the earlier version's tree")
    parser.add_argument("--new", default=os.path.dirname(HERE),
                        help="the other tree (default: this one)")
    parser.add_argument("--variant", default="default",
                        help="COUNTER_VARIANT of both: avx512, avx2, sse2, neon, plain or "
                             "default (the widest this processor runs)")
    parser.add_argument("--compiler", default=os.environ.get("CXX", "g++"),
                        help="the compiler of both (default $CXX, else g++)")
    parser.add_argument("--old-variant", help="the first counter's variant, if another")
    parser.add_argument("--new-variant", help="the second counter's variant, if another")
    parser.add_argument("--old-compiler", help="the first counter's compiler, if another")
    parser.add_argument("--new-compiler", help="the second counter's compiler, if another")
    parser.add_argument("--flag", action="append", default=[],
                        help="one more compiler option for both (repeatable)")
    parser.add_argument("--n", type=int, nargs="+", default=[100, 200, 416])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--calls", type=int, default=20)
    parser.add_argument("--fresh", type=int, default=101,
                        help="fresh processes for each counter and n (0: none)")
    args = parser.parse_args()
    old, new = source_of(args.old), source_of(args.new)

    with tempfile.TemporaryDirectory() as scratch:
        compilers = [args.old_compiler or args.compiler, args.new_compiler or args.compiler]
        variants = [args.old_variant or args.variant, args.new_variant or args.variant]
        timer, alone = build(compilers, variants, [old, new], scratch, args.flag)
        print(f"first {old} ({variants[0]}, {compilers[0]}), "
              f"second {new} ({variants[1]}, {compilers[1]})")
        print("in one process, the counters call by call: least time of a call (us) and "
              "the median of the rounds' ratios first/second")
        print(f"{'n':>5} " + "  ".join(f"{'run ' + str(k + 1):>24}" for k in range(args.runs)))
        results = {n: [] for n in args.n}
        for _ in range(args.runs):
            out = run([timer, str(args.rounds), str(args.calls)] + [str(n) for n in args.n])
            for line in out.splitlines():
                n, first, second, ratio = line.split()
                results[int(n)].append((int(first), int(second), float(ratio)))
        for n in args.n:
            cells = [f"{f / 1000:7.2f} {s / 1000:7.2f} {r:6.3f}x" for f, s, r in results[n]]
            print(f"{n:>5} " + "  ".join(f"{c:>24}" for c in cells))

        if args.fresh > 0:
            print(f"the first call of a fresh process, median of {args.fresh} processes each "
                  "(us): first, second, first/second, and the median of the rounds' ratios "
                  "(one process of each a round)")
            for n in args.n:
                times = {1: [], 2: []}
                for _ in range(args.fresh):
                    for version in (1, 2):
                        times[version].append(
                            int(run([alone[version - 1], "first", str(version), str(n)])))
                first = statistics.median(times[1])
                second = statistics.median(times[2])
                paired = statistics.median(f / s for f, s in zip(times[1], times[2]))
                print(f"{n:>5} {first / 1000:8.2f} {second / 1000:8.2f} {first / second:7.3f}x "
                      f"{paired:7.3f}x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
