"""The passes of each query as the counting build names them, read for the tests
(count_additions.py) and for measuring a change (bench/compare_counters.py) alike; it
imports neither.

The program built with -DSAY_ADDITIONS_ASKED writes one line on standard error for each pass
of a query (pass_made in generationgFunction.cpp): "integer-splitting: pass 30 columns 364",
the part size the pass starts at, its kind (name_of in vector_passes.h) and the additions of
W lanes it asked for, one at each add_term. A query's passes end with its sweep, which starts
at n/3 + 1 and makes every part size up to n; n = 0 and 1 make none, and neither does the
plain variant, which has no vector passes."""

import re
import subprocess

# A pass as the counting build names it: its part size, kind and additions, then its loads
# and stores, each with the split ones, and the parts of each moved at each place in a line
# (count_accesses.py holds those to the machine's).
PASS = re.compile(r"^integer-splitting: pass (\d+) (.+?) (\d+)"
                  r"(?:, loads (\d+) \((\d+) split\), stores (\d+) \((\d+) split\); "
                  r"at places 0-7, loads ((?: ?\d+){8}), stores ((?: ?\d+){8}))?$")
# The entries of each width's vector, as the variants are named.
LANES_OF_WIDTH = {"avx512": 8, "avx2": 4, "sse2": 2, "neon": 2}


def queries(ns):
    """The input that asks for each n of ns, then ends the program."""
    return "".join(f"{n}\n" for n in ns) + "-1\n"


def passes_named(command, ns):
    """[[(i, kind, additions, loads, stores) for each pass] for each n of ns], from one run of
    command, the counting build after its emulator, if any; loads and stores each (all, split,
    [parts at places 0 to 7]). The script stops if the run fails or names the passes of other
    queries than ns."""
    run = subprocess.run(command, input=queries(ns), capture_output=True, text=True,
                         check=False)
    if run.returncode != 0:
        raise SystemExit(f"{' '.join(command)} failed (status {run.returncode}): "
                         f"{run.stderr.strip()}")
    queries_seen, query = [], []
    for line in run.stderr.splitlines():
        found = PASS.match(line)
        if found:
            i, kind, additions, loads, split_loads, stores, split_stores, *places = \
                found.groups()
            load_places, store_places = ([int(p) for p in (at or "0 " * 8).split()]
                                         for at in places)
            query.append((int(i), kind, int(additions),
                          (int(loads or 0), int(split_loads or 0), load_places),
                          (int(stores or 0), int(split_stores or 0), store_places)))
            if kind == "sweep":
                queries_seen.append(query)
                query = []
    wanted = [n for n in ns if n >= 2]
    if len(queries_seen) != len(wanted):
        raise SystemExit(f"{command[-1]} named the passes of {len(queries_seen)} queries, not "
                         f"{len(wanted)}: is it the build with SAY_ADDITIONS_ASKED?")
    passes = iter(queries_seen)
    return [next(passes) if n >= 2 else [] for n in ns]


def passes_asked(command, ns):
    """[[(i, kind, additions) for each pass] for each n of ns], as passes_named reads them."""
    return [[(i, kind, additions) for i, kind, additions, _, _ in query]
            for query in passes_named(command, ns)]


def kinds_by_part_size(n, passes):
    """{i: the kind of pass that makes part size i} for i = 2..n: a pass makes the part size
    it starts at, the sweep every one from there up to n."""
    kinds = {}
    for i, kind, _ in passes:
        for size in range(i, n + 1) if kind == "sweep" else [i]:
            kinds[size] = kind
    return kinds


def part_size_runs(sizes):
    """Ascending part sizes as runs: "2-8, 16, 24"."""
    runs = []
    for size in sizes:
        if runs and runs[-1][1] == size - 1:
            runs[-1][1] = size
        else:
            runs.append([size, size])
    return ", ".join(f"{start}" if start == end else f"{start}-{end}" for start, end in runs)


def pass_map(n, passes):
    """The part sizes of each kind of pass, kinds in the order they first run: "chains of
    blocks 2-8, 16; long columns 9-15; ...; sweep 139-416"."""
    by_kind = {}
    for size, kind in sorted(kinds_by_part_size(n, passes).items()):
        by_kind.setdefault(kind, []).append(size)
    return "; ".join(f"{kind} {part_size_runs(sizes)}" for kind, sizes in by_kind.items())
