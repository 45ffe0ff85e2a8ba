#!/usr/bin/env python3
"""What each kind of pass costs, beside the floor its additions, loads and stores set.

    taskset -c 2 python3 bench/pass_costs.py [--variant avx2] [--n 100 200 416]
    taskset -c 2 python3 bench/pass_costs.py --variant avx512 --flag=-DEIGHT_LANES_ON_AVX2

Builds two programs of this tree's generationgFunction.cpp for the variant (--variant,
default the widest this processor has; x86-64 only), as the Release build compiles it
(bench/program_runs.py's FLAGS), with --flag added to both:

- the counting build (SAY_ADDITIONS_ASKED), which names every pass of a query with its
  vector additions, its loads and stores of vectors, the split ones (those that cross a
  64-byte line) and the parts moved at each place in a line: counts, the same on every
  machine;
- bench/pass_ticks.cpp with the source built with SAY_PASS_TICKS, whose hook reads the
  time-stamp counter after every pass, and which times the width's instructions alone on
  this core: one addition of its registers, and one load and one store of a part at each of
  the 8 places in a line (least of many loops of them), in each of --runs runs after a
  tenth of a second of queries (a cold core's load took 0.66 ticks, a warm one's 0.41); the
  least of the runs is taken.

For each n it prints a table by kind of pass: the passes, additions, loads and stores (split
ones in brackets), the floor, and the ticks. The floor of a kind is the most of what its
additions, its loads and its stores take at those rates, each load and store at the rate of
its place; the column says which sets it. The ticks of a kind in one query are the sum of its
passes' ticks less the hook's own (a reading of the counter, the mean of --calls of them
alone); a run's figure is the mean over its --calls queries, those above twice the median
left out; the column gives the least and the most of --runs runs, and "over the floor" the
same over the floor. The hook's reading (rdtscp, lfence) keeps each pass from overlapping
the next, as they do in the program: the last row, the query of the counter built without
the hook, timed alike, says how far the passes' sum is from the program's own. A change
whose gain shows there and not in its kind's row gains where passes overlap.

Pinned to one core (taskset), as the machines are shared. Needs a C++17 compiler (--compiler,
default $CXX, else g++).
"""

import argparse
import os
import statistics
import sys
import tempfile

from program_runs import FLAGS, compile_or_stop, run, source_of, variant_flag

HERE = os.path.dirname(os.path.abspath(__file__))
# The reader of the counting build's lines is the tests' (tests/passes_asked.py); nothing is
# written into the source tree, not even its bytecode.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests"))
from passes_asked import passes_named  # noqa: E402

VECTOR_BYTES = {"avx512": 64, "avx2": 32, "sse2": 16}


def widest_here():
    """The widest variant this processor runs, from the flags Linux reports for it."""
    with open("/proc/cpuinfo") as info:
        flags = next((line.split(":", 1)[1].split() for line in info
                      if line.startswith("flags")), [])
    return "avx512" if "avx512f" in flags else "avx2" if "avx2" in flags else "sse2"


def build(variant, compiler, extra, directory):
    """The counting build and the pass timer, for the variant."""
    source = source_of(os.path.dirname(HERE))
    common = [compiler] + variant_flag(variant) + FLAGS + extra
    counting = os.path.join(directory, "counting")
    compile_or_stop(common + ["-DSAY_ADDITIONS_ASKED", source, "-o", counting])
    unhooked = os.path.join(directory, "unhooked.o")
    compile_or_stop(common + [f"-DCOUNTER_SOURCE=\"{source}\"", "-DCOUNTER_NAMESPACE=unhooked",
                              "-c", os.path.join(HERE, "counter_timer.cpp"), "-o", unhooked])
    timer = os.path.join(directory, "pass_ticks")
    compile_or_stop(common + ["-DSAY_PASS_TICKS", f"-DCOUNTER_SOURCE=\"{source}\"",
                              "-DCOUNTER_NAMESPACE=program", f"-DTIMED_WIDTH={variant}",
                              f"-DTIMED_BYTES={VECTOR_BYTES[variant]}",
                              os.path.join(HERE, "pass_ticks.cpp"), unhooked, "-o", timer])
    return counting, timer


def split_places(part_bytes):
    """The places in a line where a part of this size crosses into the next line."""
    return [place for place in range(8) if place * 8 + part_bytes > 64]


def robust_mean(values):
    """The mean of the values, those above twice their median left out (a query that an
    interrupt or another process broke into). A mean, not a median, since the counter steps
    by several ticks (10 ns on AMD's processors) and the mean of many readings is not."""
    cut = 2 * statistics.median(values)
    return statistics.mean(v for v in values if v <= cut)


def timed(timer, ns, runs, calls):
    """The timer's runs: the rates of the width's operations alone, each the least of the
    runs ({"parts": a vector's, "bytes": a part's, "additions": register additions a vector
    addition, "addition": ticks, "load" and "store": [ticks at places 0-7]}); the hook's own
    ticks; and {n: ([(i, kind) for each pass], {kind: [ticks of each run]})}, the hook's
    taken off each pass, with "query", the sum of the passes, and "without the hook", the
    query of the counter built without it."""
    out = run([timer, str(runs), str(calls)] + [str(n) for n in ns])
    rates = {"addition": [], "load": [[] for _ in range(8)], "store": [[] for _ in range(8)]}
    hooks, passes, queries, wholes = [], {n: [] for n in ns}, {}, {}
    for line in out.splitlines():
        run_index, what, *fields = line.split()
        if what == "vector":
            vector, parts, additions = map(int, fields)
            rates.update(parts=parts, additions=additions, bytes=vector // parts)
        elif what == "addition":
            rates["addition"].append(float(fields[0]))
        elif what in ("load", "store"):
            rates[what][int(fields[0])].append(float(fields[1]))
        elif what == "hook":
            hooks.append(robust_mean([int(t) for t in fields]))
        elif what == "whole":
            wholes.setdefault(int(fields[0]), []).append(robust_mean([int(t) for t in
                                                                      fields[1:]]))
        elif what == "pass":
            if run_index == "0":
                passes[int(fields[0])].append((int(fields[1]), " ".join(fields[2:])))
        else:
            queries.setdefault((int(fields[0]), int(run_index)), []).append(
                [int(t) for t in fields[1:]])
    rates["addition"] = min(rates["addition"])
    for what in ("load", "store"):
        rates[what] = [min(at_place) for at_place in rates[what]]
    hook = min(hooks)
    result = {}
    for n in ns:
        kinds = {}
        for run_index in range(runs):
            by_kind = {}
            for query in queries[(n, run_index)]:
                sums = {}
                for (_, kind), ticks in zip(passes[n], query):
                    sums[kind] = sums.get(kind, 0) + ticks - hook
                sums["query"] = sum(query) - hook * len(query)
                for kind, ticks in sums.items():
                    by_kind.setdefault(kind, []).append(ticks)
            for kind, ticks in by_kind.items():
                kinds.setdefault(kind, []).append(robust_mean(ticks))
        kinds["without the hook"] = [ticks - hook for ticks in wholes[n]]
        result[n] = (passes[n], kinds)
    return rates, hook, result


def floor_of(additions, loads, stores, rates):
    """The floor of a kind's additions, loads and stores, in ticks, and which sets it."""
    costs = {
        "additions": additions * rates["additions"] * rates["addition"],
        "loads": sum(parts * rate for parts, rate in zip(loads[2], rates["load"])),
        "stores": sum(parts * rate for parts, rate in zip(stores[2], rates["store"])),
    }
    which = max(costs, key=costs.get)
    return costs[which], which


def totals(passes):
    """[passes, additions, loads, stores] of the passes, the loads and stores each [all,
    split, [parts at places 0-7]]."""
    total = [0, 0, [0, 0, [0] * 8], [0, 0, [0] * 8]]
    for _, _, additions, loads, stores in passes:
        total[0] += 1
        total[1] += additions
        for moves_total, moves in ((total[2], loads), (total[3], stores)):
            moves_total[0] += moves[0]
            moves_total[1] += moves[1]
            moves_total[2] = [a + b for a, b in zip(moves_total[2], moves[2])]
    return total


def print_table(n, counted, ticks_of_kinds, rates):
    """The table of one n: a row for each kind of pass, in the order they first run, one for
    the whole query, the sum of its passes, and one for the query without the hook."""
    header = (f"| {'n = ' + str(n):<16} | {'passes':>6} | {'additions':>9} | "
              f"{'loads (split)':>16} | {'stores (split)':>16} | "
              f"{'floor (ticks), set by':>21} | {'ticks':>17} | {'over the floor':>14} |")
    print(header)
    print("|" + "|".join("-" * len(cell) for cell in header.split("|")[1:-1]) + "|")

    def row(name, total, floor, which, ticks):
        least, most = min(ticks), max(ticks)
        if total:
            passes, additions, loads, stores = total
            counts = (f"{passes:>6,} | {additions:>9,} | "
                      f"{f'{loads[0]:,} ({loads[1]:,})':>16} | "
                      f"{f'{stores[0]:,} ({stores[1]:,})':>16}")
        else:
            counts = f"{'':>6} | {'':>9} | {'':>16} | {'':>16}"
        print(f"| {name:<16} | {counts} | {f'{floor:,.0f}, {which}':>21} | "
              f"{f'{least:,.0f}-{most:,.0f}':>17} | "
              f"{f'{least / floor:.2f}-{most / floor:.2f}x' if floor else '-':>14} |")

    whole_floor = 0.0
    for kind in dict.fromkeys(kind for _, kind, *_ in counted):
        total = totals([p for p in counted if p[1] == kind])
        floor, which = floor_of(*total[1:], rates)
        whole_floor += floor
        row(kind, total, floor, which, ticks_of_kinds[kind])
    row("query", totals(counted), whole_floor, "sum", ticks_of_kinds["query"])
    row("without the hook", None, whole_floor, "sum", ticks_of_kinds["without the hook"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--variant", choices=sorted(VECTOR_BYTES),
                        help="the counter variant (default: the widest this processor has)")
    parser.add_argument("--flag", action="append", default=[],
                        help="one more compiler option for both builds (repeatable), such as "
                             "-DEIGHT_LANES_ON_AVX2 for the 8-lane code where AVX-512 is not")
    parser.add_argument("--compiler", default=os.environ.get("CXX", "g++"))
    parser.add_argument("--n", type=int, nargs="+", default=[100, 200, 416])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--calls", type=int, default=500, help="queries of each n in a run")
    args = parser.parse_args()
    for n in args.n:
        if not 2 <= n <= 416:
            parser.error(f"--n {n}: from 2, where the first pass runs, to 416")
    variant = args.variant or widest_here()

    with tempfile.TemporaryDirectory() as scratch:
        counting, timer = build(variant, args.compiler, args.flag, scratch)
        counted = passes_named([counting], args.n)
        rates, hook, ticks = timed(timer, args.n, args.runs, args.calls)

    split = split_places(rates["bytes"])
    unsplit = [p for p in range(8) if p not in split]
    print(f"{variant} ({' '.join(args.flag) or 'as the program builds it'}, "
          f"{args.compiler}); a vector {rates['bytes'] * rates['parts']} bytes, moved in "
          f"{rates['parts']} part(s) of {rates['bytes']}, added in {rates['additions']} "
          "addition(s) of the unit's registers")
    print(f"rates alone on this core, ticks: addition {rates['addition']:.3f}; "
          f"load {statistics.mean(rates['load'][p] for p in unsplit):.3f}, split "
          + (f"{statistics.mean(rates['load'][p] for p in split):.3f}" if split else "-")
          + f"; store {statistics.mean(rates['store'][p] for p in unsplit):.3f}, split "
          + (f"{statistics.mean(rates['store'][p] for p in split):.3f}" if split else "-")
          + f" (split at places {', '.join(map(str, split)) or 'none'})")
    for kind in ("load", "store"):
        print(f"  a part's {kind} at places 0-7 of a line: "
              + " ".join(f"{rate:.3f}" for rate in rates[kind]))
    print(f"  the hook's own reading: {hook:.1f} ticks, taken off every pass; each rate and "
          f"the hook the least of {args.runs} runs")
    for n, passes in zip(args.n, counted):
        timed_passes, kinds = ticks[n]
        if [(i, kind) for i, kind, *_ in passes] != timed_passes:
            raise SystemExit(f"n = {n}: the counting build and the timer made other passes")
        print()
        print_table(n, passes, kinds, rates)
    return 0


if __name__ == "__main__":
    sys.exit(main())
