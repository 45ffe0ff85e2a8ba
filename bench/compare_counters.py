#!/usr/bin/env python3
"""Is this change faster: two versions of the counter, the passes each makes, warm call by
call, and cold.

    python3 bench/compare_counters.py ../old [--new .] [--variant avx2] [--compiler g++]
    python3 bench/compare_counters.py . --old-compiler g++ --new-compiler clang++
    python3 bench/compare_counters.py . --old-variant avx2 --new-variant avx512

../old is a checkout of the earlier version (git worktree add ../old COMMIT); the second form
times this tree's counter built by GCC against the same built by clang, the third two variants
of one tree. Each tree's generationgFunction.cpp is compiled as the Release build compiles it
(FLAGS below, COUNTER_VARIANT as asked), then:

- passes: each tree's counting build (the same, with -DSAY_ADDITIONS_ASKED and
  -DSAY_COUNTER_VARIANT) names the variant it counts with and every pass of a query of each
  n (read by tests/passes_asked.py); the part sizes whose kind of pass differs are printed, by
  change ("n = 100: part size 5, single blocks -> chains of blocks"), and the lane additions
  asked where they differ, or "the same passes". The default's are those of the variant it
  picks here (avx2 on a processor without AVX-512); two variants' differ by width too. On a
  processor without AVX-512 the avx512 variant's passes are those of its 8-lane code
  compiled for AVX2 (EIGHT_LANES_ON_AVX2, as the tests build it), and nothing is timed.
- warm: bench/counter_timer.cpp holds both counters in one process and times them call by
  call, --runs times (3): each one's least time of a call, and the median over the rounds of
  the ratio first/second (above 1: the second is faster). The machines are shared and their
  speed drifts; two counters timed call by call meet the same drift, two processes do not.
- fresh: each tree's whole program, started --fresh times (101) for each n in paired rounds,
  answers one query: its own Running time lines, as a person's first query shows it
  (bench/program_runs.py), by their mean, median, quartiles and range, and the ratio of the
  means first/second with its 95% interval (the rounds resampled); an interval that holds 1
  is a difference the spread covers. The lines step by 10 us, and a virtual machine may pay
  for a fresh process's page faults many times over (shadow page tables), so a fresh time
  there is not a desktop's: the page faults the query takes (processes that answer n
  against processes that answer nothing) are counted beside them, a count that load does
  not change.

The control is one tree against itself (--new the old tree): the noise of the moment, which a
change must clear. Needs a C++17 compiler; a program for another processor must run here.
"""

import argparse
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
# The reader of the counting build's lines is the tests' (tests/passes_asked.py); nothing is
# written into the source tree, not even its bytecode.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests"))
from passes_asked import LANES_OF_WIDTH, kinds_by_part_size, part_size_runs, passes_asked
from program_runs import (FLAGS, PROGRAM_LINK_FLAGS, compile_or_stop, first_queries,
                          first_query_faults, processor_has, processor_name, run, source_of,
                          variant_flag)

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


def eight_lanes_on_avx2(variant):
    """Whether the variant's counting build takes the 8-lane code compiled for AVX2: the
    avx512 variant's, on a processor without AVX-512 (the passes are the same)."""
    return variant == "avx512" and not processor_has("avx512f")


def build_programs(compilers, variants, sources, directory, extra, counting=False):
    """Each tree's whole program, program_1 and program_2, from its source alone; with
    counting, its counting build, counting_1 and counting_2, which names the variant it
    counts with and each pass it makes on standard error."""
    programs = []
    for version, (compiler, variant, source) in enumerate(zip(compilers, variants, sources), 1):
        flags = variant_flag(variant) + FLAGS + extra
        if counting:
            flags += ["-DSAY_ADDITIONS_ASKED", "-DSAY_COUNTER_VARIANT"]
            if eight_lanes_on_avx2(variant):
                flags.append("-DEIGHT_LANES_ON_AVX2")
        programs.append(os.path.join(directory,
                                     f"{'counting' if counting else 'program'}_{version}"))
        compile_or_stop([compiler] + flags + PROGRAM_LINK_FLAGS + [source, "-o", programs[-1]])
    return programs


def counted_passes(program, ns):
    """The variant a counting build counts with, and its passes of each n of ns (None for
    each with the plain variant, which makes no vector pass)."""
    said = subprocess.run([program], input="-1\n", capture_output=True, text=True,
                          check=False)
    found = re.search(r"^integer-splitting: counts with (\S+)$", said.stderr, re.M)
    if said.returncode != 0 or not found:
        raise SystemExit(f"{program} names no variant it counts with (status "
                         f"{said.returncode}): {said.stderr.strip()}")
    variant = found.group(1)
    if variant not in LANES_OF_WIDTH:
        return variant, [None] * len(ns)
    return variant, passes_asked([program], ns)


def what_changed(n, first, second):
    """What differs between two sides' passes of n, as text, or None: the part sizes whose
    kind of pass differs, grouped by change of kind, and the lane additions asked where they
    differ. A side is (variant, passes)."""
    kinds, lane_additions = [], []
    for variant, passes in (first, second):
        if passes is None:
            kinds.append({i: "plain passes" for i in range(2, n + 1)})
            lane_additions.append(None)
        else:
            kinds.append(kinds_by_part_size(n, passes))
            lane_additions.append(LANES_OF_WIDTH[variant] * sum(a for _, _, a in passes))
    changes = {}
    for i in range(2, n + 1):
        if kinds[0][i] != kinds[1][i]:
            changes.setdefault((kinds[0][i], kinds[1][i]), []).append(i)
    parts = [f"part size{'s' if len(sizes) > 1 else ''} {part_size_runs(sizes)}, {old} -> {new}"
             for (old, new), sizes in changes.items()]
    if None not in lane_additions and lane_additions[0] != lane_additions[1]:
        parts.append(f"lane additions asked {lane_additions[0]:,} -> {lane_additions[1]:,}")
    return "; ".join(parts) or None


def say_what_changed(programs, variants, ns):
    """Prints the differences between the two counting builds' passes at each n."""
    sides = [counted_passes(program, ns) for program in programs]
    names = []
    for (counts_with, _), variant in zip(sides, variants):
        lanes = LANES_OF_WIDTH.get(counts_with)
        names.append(counts_with + (f" ({lanes} lanes" if lanes else " (no vector passes") +
                     (", compiled for AVX2)" if eight_lanes_on_avx2(variant) else ")"))
    print(f"passes, from each tree's counting build: first {names[0]}, second {names[1]}")
    same = []
    for k, n in enumerate(ns):
        change = what_changed(n, (sides[0][0], sides[0][1][k]), (sides[1][0], sides[1][1][k]))
        if change:
            print(f"n = {n}: {change}")
        else:
            same.append(n)
    if same:
        print(f"n = {', '.join(str(n) for n in same)}: the same passes")


def spread(seconds):
    """The mean, median, quartiles and range of times, in us, as columns."""
    us = [t * 1e6 for t in seconds]
    low, _, high = statistics.quantiles(us, n=4, method="inclusive")
    return (f"{statistics.mean(us):7.1f} {statistics.median(us):7.0f} "
            f"{f'{low:.0f}-{high:.0f}':>10} {f'{min(us):.0f}-{max(us):.0f}':>10}")


def ratio_interval(first, second, resamples=2000):
    """The 95% interval of the ratio of the means first/second over paired rounds, by
    resampling the rounds (a bootstrap); seeded, so that the same times give the same
    interval."""
    pick = random.Random(0)
    rounds = range(len(first))
    ratios = []
    for _ in range(resamples):
        chosen = [pick.choice(rounds) for _ in rounds]
        bottom = sum(second[k] for k in chosen)
        ratios.append(sum(first[k] for k in chosen) / bottom if bottom > 0 else float("inf"))
    ratios.sort()
    return ratios[int(0.025 * resamples)], ratios[int(0.975 * resamples) - 1]


def query_faults(with_query, without):
    """The page faults a query takes, the difference of the medians, and of how many."""
    taken = statistics.median(with_query)
    return f"{taken - statistics.median(without):.0f} of {taken:.0f}"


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
    if args.fresh == 1:
        parser.error("--fresh 1: a spread needs 2 processes or more (0: none)")
    for n in args.n:
        if not 0 <= n <= 416:
            parser.error(f"--n {n}: from 0 to 416")
    sources = [source_of(args.old), source_of(args.new)]
    compilers = [args.old_compiler or args.compiler, args.new_compiler or args.compiler]
    variants = [args.old_variant or args.variant, args.new_variant or args.variant]
    print(f"first {sources[0]} ({variants[0]}, {compilers[0]}), "
          f"second {sources[1]} ({variants[1]}, {compilers[1]}); {processor_name()}")

    with tempfile.TemporaryDirectory() as scratch:
        say_what_changed(build_programs(compilers, variants, sources, scratch, args.flag,
                                        counting=True), variants, args.n)
        if ((args.runs > 0 or args.fresh > 0) and not processor_has("avx512f") and
                "avx512" in variants):
            print("not timed: this processor has no AVX-512, which the avx512 variant needs")
            return 0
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
            print(f"fresh, each tree's whole program answering one query, {args.fresh} "
                  "processes of each in paired rounds:\n"
                  "  its Running time lines (us, in steps of 10) by mean, median, quartiles "
                  "and range; the ratio\n"
                  "  of the means first/second with its 95% interval (the rounds resampled); "
                  "the page faults of\n"
                  "  the query, of the whole process's (the median of processes answering n "
                  "less that of those\n"
                  "  answering nothing)")
            print(f"{'n':>5} {'':6} {'mean':>7} {'median':>7} {'quartiles':>10} {'range':>10} "
                  f"{'faults':>10}")
            for n in args.n:
                times = first_queries(programs, n, args.fresh)
                faults = first_query_faults(programs, n, args.fresh)
                for side, program in enumerate(programs):
                    print(f"{n if side == 0 else '':>5} {('first', 'second')[side]:6} "
                          f"{spread(times[program])} {query_faults(*faults[program]):>10}")
                first, second = (times[p] for p in programs)
                if sum(second) > 0:
                    low, high = ratio_interval(first, second)
                    ratio = sum(first) / sum(second)
                    verdict = ("the spread covers the difference" if low <= 1 <= high else
                               f"the second {'faster' if low > 1 else 'slower'}, beyond the "
                               "spread")
                    print(f"{'':12} ratio {ratio:.3f}x, 95% {low:.2f}-{high:.2f}: {verdict}")
                else:
                    print(f"{'':12} no ratio: every time line of the second reads 0")
    return 0


if __name__ == "__main__":
    sys.exit(main())
