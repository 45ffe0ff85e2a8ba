#!/usr/bin/env python3
"""Is this change faster: two versions of the counter, warm call by call, and cold.

    python3 bench/compare_counters.py ../old [--new .] [--variant avx2] [--compiler g++]
    python3 bench/compare_counters.py . --old-compiler g++ --new-compiler clang++
    python3 bench/compare_counters.py . --old-variant avx2 --new-variant avx512

../old is a checkout of the earlier version (git worktree add ../old COMMIT); the second form
times this tree's counter built by GCC against the same built by clang, the third two variants
of one tree. Each tree's generationgFunction.cpp is compiled as the Release build compiles it
(FLAGS below, COUNTER_VARIANT as asked), then:

- warm: bench/counter_timer.cpp holds both counters in one process and times them call by
  call, --runs times (3): each one's least time of a call, and the median over the rounds of
  the ratio first/second (above 1: the second is faster). The machines are shared and their
  speed drifts; two counters timed call by call meet the same drift, two processes do not.
- fresh: each tree's whole program, started --fresh times (101) for each n in paired rounds,
  answers one query: the mean of its own Running time lines, as a person's first query shows
  it (bench/program_runs.py), and the ratio of the means first/second.

The control is one tree against itself (--new the old tree): the noise of the moment, which a
change must clear. Needs a C++17 compiler; a program for another processor must run here.
"""

import argparse
import os
import shlex
import statistics
import subprocess
import sys
import tempfile

from program_runs import first_queries, processor_name

HERE = os.path.dirname(os.path.abspath(__file__))
# The Release build's options for Linux (CMakeLists.txt): -O3, the alignment of functions and
# loops the counter's speed depends on, and Debian's hardening.
FLAGS = ["-O3", "-DNDEBUG", "-std=c++17", "-falign-functions=64", "-falign-loops=32",
         "-fstack-protector-strong", "-U_FORTIFY_SOURCE", "-D_FORTIFY_SOURCE=2", "-fPIE",
         "-pie"]
PROGRAM_LINK_FLAGS = ["-Wl,-z,relro", "-Wl,-z,now"]  # symbols bound at start, as packaged


def source_of(tree):
    path = os.path.join(os.path.abspath(tree), "generationgFunction.cpp")
    if not os.path.exists(path):
        raise SystemExit(f"{tree}: no generationgFunction.cpp there")
    return path


def variant_flag(variant):
    return [] if variant == "default" else [f'-DCOUNTER_VARIANT="{variant}"']


def build_timer(compilers, variants, sources, directory, extra):
    """Compiles each counter with its compiler into a namespace of its own, and links them
    with the timer."""
    objects = []
    for name, compiler, variant, source in zip(("first", "second"), compilers, variants,
                                               sources):
        objects.append(os.path.join(directory, name + ".o"))
        compile_or_stop([compiler] + variant_flag(variant) + FLAGS + extra + [
            f"-DCOUNTER_SOURCE=\"{source}\"", f"-DCOUNTER_NAMESPACE={name}", "-c",
            os.path.join(HERE, "counter_timer.cpp"), "-o", objects[-1]])
    timer = os.path.join(directory, "counter_timer")
    compile_or_stop([compilers[0]] + FLAGS + [os.path.join(HERE, "counter_timer.cpp")] +
                    objects + ["-o", timer])
    return timer


def build_programs(compilers, variants, sources, directory, extra):
    """Each tree's whole program, program_1 and program_2, from its source alone."""
    programs = []
    for version, (compiler, variant, source) in enumerate(zip(compilers, variants, sources), 1):
        programs.append(os.path.join(directory, f"program_{version}"))
        compile_or_stop([compiler] + variant_flag(variant) + FLAGS + extra +
                        PROGRAM_LINK_FLAGS + [source, "-o", programs[-1]])
    return programs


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
    parser.add_argument("--runs", type=int, default=3, help="warm runs (0: none)")
    parser.add_argument("--rounds", type=int, default=15, help="rounds of a warm run")
    parser.add_argument("--calls", type=int, default=20, help="calls of each in a round")
    parser.add_argument("--fresh", type=int, default=101,
                        help="fresh processes of each program for each n (0: none)")
    args = parser.parse_args()
    sources = [source_of(args.old), source_of(args.new)]
    compilers = [args.old_compiler or args.compiler, args.new_compiler or args.compiler]
    variants = [args.old_variant or args.variant, args.new_variant or args.variant]
    print(f"first {sources[0]} ({variants[0]}, {compilers[0]}), "
          f"second {sources[1]} ({variants[1]}, {compilers[1]}); {processor_name()}")

    with tempfile.TemporaryDirectory() as scratch:
        if args.runs > 0:
            timer = build_timer(compilers, variants, sources, scratch, args.flag)
            print("warm, in one process, the counters call by call: least time of a call "
                  "(us) and the median of the rounds' ratios first/second")
            print(f"{'n':>5} " + "  ".join(f"{'run ' + str(k + 1):>24}"
                                           for k in range(args.runs)))
            results = {n: [] for n in args.n}
            for _ in range(args.runs):
                out = run([timer, str(args.rounds), str(args.calls)] +
                          [str(n) for n in args.n])
                for line in out.splitlines():
                    n, first, second, ratio = line.split()
                    results[int(n)].append((int(first), int(second), float(ratio)))
            for n in args.n:
                cells = [f"{f / 1000:7.2f} {s / 1000:7.2f} {r:6.3f}x" for f, s, r in results[n]]
                print(f"{n:>5} " + "  ".join(f"{c:>24}" for c in cells))

        if args.fresh > 0:
            programs = build_programs(compilers, variants, sources, scratch, args.flag)
            print(f"fresh, each tree's whole program's one query, {args.fresh} processes of "
                  "each in paired rounds: the means of their Running time lines (us), the "
                  "ratio of the means first/second, and the medians (the lines step by 10 us; "
                  "a mean far above its median is a loaded machine's)")
            for n in args.n:
                times = first_queries(programs, n, args.fresh)
                first, second = (statistics.mean(times[p]) for p in programs)
                ratio = f"{first / second:7.3f}x" if second > 0 else f"{'-':>8}"
                medians = "".join(f"{statistics.median(times[p]) * 1e6:8.0f}" for p in programs)
                print(f"{n:>5} {first * 1e6:8.1f} {second * 1e6:8.1f} {ratio} {medians}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
