#!/usr/bin/env python3
"""Per-query cost of the counter, measured through the whole program.

    python3 bench/query_cost.py build/integer-splitting [OTHER-EXECUTABLE ...] [--n 100 416]

Runs each executable on --queries queries of n and as many of 0, and takes the difference of
the CPU times (user + system) per query: what computing p(n) costs, without the dialogue
around it. Each round runs every executable and peer back to back, a different executable
first each round, and each figure is the median over the rounds of that round's own figure;
"vs first" is the median of the rounds' ratios of the first executable's figure over this
one's (above 1: faster). The machines are shared and their speed drifts: two copies of one
program so agree within a few per cent, where the best of each one's runs did not (2x).

Peers, timed in the same rounds and never a part of the program: PARI/GP's numbpart(n) (Debian
pari-gp; --no-gp), a loop of calls minus an empty loop inside gp; FLINT's
arith_number_of_partitions (Debian libflint-dev and a C compiler, $CC else cc; --no-flint),
the same in bench/flint_partitions.c, built here, its p(n) checked against Euler's pentagonal
recurrence.

Each executable is named by the CMakeCache.txt beside it (COUNTER_VARIANT, and a cross build's
toolchain file), or by --label PATH=NAME.

--running-time sums the program's own Running time lines instead of CPU time: the way to time
a Windows .exe, run under wine64 (WINEDEBUG=-all, WINEPREFIX as in the environment), beside a
Linux executable timed alike (its CPU time is shown too, as its lines step by 10 us).

--first-query ROUNDS adds, for the first executable and each n, a person's one query: the mean
of the time lines of ROUNDS fresh processes (row "NAME, first query", dotted in the picture).

--plot FILE.svg draws the cost per query against n (needs matplotlib, Debian
python3-matplotlib; without it the tables are printed all the same).
"""

import argparse
import datetime
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from program_runs import first_queries, line_names, processor_name, running_times


def additions(n):
    """The additions the counter makes for n: over part sizes i = 2..n and multiples k*i <= n,
    one for every m from k*i to n."""
    return sum(n - k * i + 1 for i in range(2, n + 1) for k in range(1, n // i + 1))


def wine_command(wanted):
    """The wine loader to run a Windows executable with: the one asked for, else wine64 on
    the PATH, else Debian's /usr/lib/wine/wine64, else wine on the PATH."""
    if wanted:
        return wanted
    for candidate in (shutil.which("wine64"), "/usr/lib/wine/wine64", shutil.which("wine")):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    raise SystemExit("no wine64 found to run the .exe; name one with --wine")


class Program:
    """An executable to time, run directly or, for a Windows one, under wine."""

    def __init__(self, path, name, wine):
        self.path = path
        self.name = name
        self.windows = path.lower().endswith(".exe")
        self.command = [wine_command(wine), path] if self.windows else [path]
        self.env = dict(os.environ, WINEDEBUG="-all") if self.windows else None

    def cpu_seconds(self, input_file):
        """CPU time of one run reading input_file, output discarded."""
        with open(input_file, "rb") as stdin, open(os.devnull, "wb") as stdout:
            child = subprocess.Popen(self.command, stdin=stdin, stdout=stdout, env=self.env)
            _, status, usage = os.wait4(child.pid, 0)
        if status != 0:
            raise SystemExit(f"{self.path} failed with status {status}")
        return usage.ru_utime + usage.ru_stime

    def running_time_seconds(self, input_file, queries):
        """The sum of the Running time lines of one run reading input_file."""
        with open(input_file, "rb") as stdin:
            done = subprocess.run(self.command, stdin=stdin, stdout=subprocess.PIPE,
                                  env=self.env, check=False)
        if done.returncode != 0:
            raise SystemExit(f"{self.path} failed with status {done.returncode}")
        return sum(running_times(done.stdout, queries, self.path))


GP_SCRIPT = """\
numbpart({n});
busy(c) = my(t = getabstime()); for(i = 1, c, numbpart({n})); getabstime() - t;
idle(c) = my(t = getabstime()); for(i = 1, c, ); getabstime() - t;
print(busy({calls}), " ", idle({calls}));
quit
"""


def gp_seconds_per_call(gp, n, calls):
    """PARI/GP's numbpart(n): the CPU time of a loop of calls minus an empty loop of the
    same length, both timed inside one gp, per call."""
    script = GP_SCRIPT.format(n=n, calls=calls)
    done = subprocess.run([gp, "-q", "-f"], input=script, capture_output=True, text=True,
                          check=False)
    fields = done.stdout.split()
    if done.returncode != 0 or len(fields) != 2:
        raise SystemExit(f"gp failed: {done.stdout}{done.stderr}")
    busy_ms, idle_ms = (int(field) for field in fields)
    return (busy_ms - idle_ms) / 1000 / calls


def partition_counts(up_to):
    """p(0), ..., p(up_to) by Euler's pentagonal recurrence, a second method to check FLINT's
    values by: p(m) is the sum over k >= 1 of
    (-1)^(k+1) (p(m - k(3k-1)/2) + p(m - k(3k+1)/2))."""
    p = [1] + [0] * up_to
    for m in range(1, up_to + 1):
        k = 1
        while k * (3 * k - 1) // 2 <= m:
            sign = 1 if k % 2 else -1
            p[m] += sign * p[m - k * (3 * k - 1) // 2]
            if k * (3 * k + 1) // 2 <= m:
                p[m] += sign * p[m - k * (3 * k + 1) // 2]
            k += 1
    return p


FLINT_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "flint_partitions.c")
FLINT_HEADERS = ("/usr/include/flint/arith.h", "/usr/local/include/flint/arith.h")
P_416 = 17873792969689876004  # the largest count the program gives, a known value


def build_flint_timer(directory):
    """Builds bench/flint_partitions.c into directory and returns its path, or None, after
    saying so in one line, when FLINT's header or a C compiler is not there. A build that
    fails, or gives a wrong p(416), stops the script."""
    compiler = shutil.which(os.environ.get("CC") or "cc")
    if not any(os.path.exists(header) for header in FLINT_HEADERS):
        print("FLINT skipped: no flint/arith.h (Debian package libflint-dev)", file=sys.stderr)
        return None
    if not compiler:
        print("FLINT skipped: no C compiler (cc, or $CC)", file=sys.stderr)
        return None
    timer = os.path.join(directory, "flint_partitions")
    done = subprocess.run([compiler, "-O2", "-o", timer, FLINT_SOURCE,
                           "-lflint", "-lmpfr", "-lgmp"],
                          capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise SystemExit(f"{compiler} could not build {FLINT_SOURCE} against FLINT:\n"
                         f"{done.stdout}{done.stderr}")
    flint_seconds_per_call(timer, 416, 1, P_416)
    return timer


def flint_seconds_per_call(timer, n, calls, expected):
    """FLINT's arith_number_of_partitions(p, n): the CPU time of a loop of calls minus an
    empty loop of the same length, both timed inside the timer, per call. The p(n) it prints
    must be expected, or the script stops."""
    done = subprocess.run([timer, str(n), str(calls)], capture_output=True, text=True,
                          check=False)
    fields = done.stdout.split()
    if done.returncode != 0 or len(fields) != 3:
        raise SystemExit(f"{timer} failed: {done.stdout}{done.stderr}")
    if int(fields[0]) != expected:
        raise SystemExit(f"{timer}: p({n}) = {fields[0]}, but it is {expected}: "
                         "a broken FLINT build")
    busy_ns, idle_ns = int(fields[1]), int(fields[2])
    return (busy_ns - idle_ns) / 1e9 / calls


def machine_caption():
    """The machine the figures were measured on, and the day: for the picture's caption."""
    cores = os.cpu_count() or 1
    return (f"{processor_name()}, {cores} core{'s' if cores != 1 else ''}, "
            f"{datetime.date.today().isoformat()}")


def plot(file_name, ns, lines, peers, title):
    """Draws the cost per query against n, one line for each label of lines (a dict of label
    to a dict of n to seconds a query), dashed for the labels in peers, into file_name (SVG,
    or whatever its suffix names). Returns False, after saying why, when matplotlib is not
    there."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as pyplot
    except ImportError:
        print(f"--plot {file_name}: matplotlib is not installed (Debian package "
              "python3-matplotlib, for /usr/bin/python3); no picture drawn", file=sys.stderr)
        return False
    # Text stays text in the SVG (no fonts or glyph outlines embedded), and the file holds
    # no date or random ids of its own, so the same figures give the same file.
    matplotlib.rcParams["svg.fonttype"] = "none"
    matplotlib.rcParams["svg.hashsalt"] = "query_cost"
    figure, axes = pyplot.subplots(figsize=(7.5, 4.8))
    for label, costs in lines.items():
        points = [(n, costs[n] * 1e6) for n in ns if costs.get(n, 0) > 0]
        if points:
            axes.plot([n for n, _ in points], [us for _, us in points], marker="o",
                      linestyle=("--" if label in peers else
                                 ":" if label.endswith(", first query") else "-"),
                      label=label)
    axes.set_xlabel("n")
    axes.set_ylabel("cost per query (us)")
    axes.set_yscale("log")
    axes.set_xticks(ns)
    axes.grid(True, which="both", linewidth=0.3)
    axes.legend(fontsize="small")
    axes.set_title(title, fontsize="medium")
    figure.tight_layout()
    figure.savefig(file_name, metadata={"Date": None})
    pyplot.close(figure)
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("executables", nargs="+")
    parser.add_argument("--queries", type=int,
                        help="queries per run (default 2000; 20000 with --running-time)")
    parser.add_argument("--rounds", type=int, default=7, help="runs per figure (default 7)")
    parser.add_argument("--n", type=int, nargs="+", default=[100, 200, 416])
    parser.add_argument("--running-time", action="store_true",
                        help="sum the program's own Running time lines instead of CPU time; "
                             "the way to time an .exe under wine")
    parser.add_argument("--no-cpu", action="store_true",
                        help="with --running-time, leave out the CPU time rows of the Linux "
                             "executables")
    parser.add_argument("--wine", help="wine loader for .exe files (default wine64)")
    parser.add_argument("--gp", default=shutil.which("gp"),
                        help="PARI/GP to time numbpart with (default gp on the PATH)")
    parser.add_argument("--no-gp", dest="gp", action="store_const", const=None,
                        help="leave PARI/GP out")
    parser.add_argument("--gp-calls", type=int, default=10000,
                        help="numbpart calls per gp run (default 10000)")
    parser.add_argument("--no-flint", action="store_true", help="leave FLINT out")
    parser.add_argument("--flint-calls", type=int, default=10000,
                        help="arith_number_of_partitions calls per FLINT run (default 10000)")
    parser.add_argument("--label", action="append", default=[], metavar="PATH=NAME",
                        help="name the line of executable PATH NAME, in the tables and the "
                             "picture (default: its variant and build, from its "
                             "CMakeCache.txt)")
    parser.add_argument("--first-query", type=int, metavar="ROUNDS",
                        help="also time the first query of ROUNDS fresh processes of the "
                             "first executable (the mean of their time lines)")
    parser.add_argument("--plot", metavar="FILE.svg",
                        help="also draw the cost per query against n into FILE.svg "
                             "(needs python3-matplotlib)")
    args = parser.parse_args()
    # Each n once, in the order given; n = 0 is also the baseline every figure is taken from.
    args.n = list(dict.fromkeys(args.n))
    queries = args.queries or (20000 if args.running_time else 2000)

    names = line_names(args.executables, args.label)
    programs = [Program(path, name, args.wine) for path, name in zip(args.executables, names)]
    if not args.running_time:
        for program in programs:
            if program.windows:
                raise SystemExit(f"{program.path}: the CPU time of a wine process is mostly "
                                 "the wine server's; time it with --running-time")

    with tempfile.TemporaryDirectory() as scratch:
        flint = None if args.no_flint else build_flint_timer(scratch)
        counts = partition_counts(max(args.n)) if flint else None
        inputs = {}
        for n in dict.fromkeys([0] + args.n):
            inputs[n] = os.path.join(scratch, f"{n}.txt")
            with open(inputs[n], "w") as f:
                f.write(f"{n}\n" * queries + "-1\n")

        # Every round runs every program on every input, and gp and FLINT on every n, in
        # turn: samples[(program, n)], [(program, "cpu", n)] and [("gp" or "flint", n)] hold
        # a figure of each round.
        samples = {}
        for k in range(args.rounds):
            # Each round starts with another executable: the first of a round ran up to 20%
            # faster at n = 100 than the same program second (two copies of one program).
            in_turn = programs[k % len(programs):] + programs[:k % len(programs)]
            for n in inputs:
                for program in in_turn:
                    if args.running_time:
                        seconds = program.running_time_seconds(inputs[n], queries)
                        samples.setdefault((program, n), []).append(seconds)
                        if not program.windows and not args.no_cpu:
                            seconds = program.cpu_seconds(inputs[n])
                            samples.setdefault((program, "cpu", n), []).append(seconds)
                    else:
                        seconds = program.cpu_seconds(inputs[n])
                        samples.setdefault((program, n), []).append(seconds)
                if args.gp and n in args.n:
                    seconds = gp_seconds_per_call(args.gp, n, args.gp_calls)
                    samples.setdefault(("gp", n), []).append(seconds)
                if flint and n in args.n:
                    seconds = flint_seconds_per_call(flint, n, args.flint_calls, counts[n])
                    samples.setdefault(("flint", n), []).append(seconds)

    # n: the first executable's time lines of the first query of fresh processes, seconds
    first_query = {}
    if args.first_query:
        person = programs[0]  # the program a person runs
        if person.windows:
            raise SystemExit("--first-query: the first executable's time line under wine "
                             "is wine's start as much as its own")
        for n in args.n:
            first_query[n] = first_queries([person.path], n, args.first_query)[person.path]

    # Every figure is the median over the rounds of the round's own figure: each round ran
    # everything back to back, under the same load.
    if args.running_time:
        print(f"{queries} queries a run, sum of the Running time lines minus as many queries "
              f"of 0, median of {args.rounds} rounds")
    else:
        print(f"{queries} queries a run, CPU time minus as many queries of 0, median of "
              f"{args.rounds} rounds")
    if args.running_time and not args.no_cpu and not all(p.windows for p in programs):
        print("(CPU time) rows: CPU time of runs on the same input, as without "
              "--running-time;\n  a Linux program shows its Running time rounded to "
              "10 us, too coarse for costs of a few us")
    if args.gp:
        print(f"gp numbpart: {args.gp_calls} calls a run, CPU time inside gp minus an empty "
              f"loop, median of {args.rounds} rounds")
    if flint:
        print(f"FLINT arith_number_of_partitions: {args.flint_calls} calls a run, in process, "
              f"CPU time minus an empty loop, median of {args.rounds} rounds")
    print("vs first: the first executable's time over this one's (above 1: faster), the median "
          "of the rounds' ratios")
    if first_query:
        print(f"first query: the one query of {args.first_query} fresh processes, the mean of "
              "their Running time lines (10 us steps)")
    peers = {"gp numbpart"} if args.gp else set()
    peers |= {"FLINT arith_number_of_partitions"} if flint else set()
    shown = [p.name + (" (CPU time)" if (p, "cpu", 0) in samples else "")
             for p in programs]
    if first_query:
        shown.append(programs[0].name + ", first query")
    width = max(len(name) for name in shown + list(peers))
    print(f"{'n':>5} {'additions':>10} {'us/query':>10} {'adds/ns':>8} {'vs first':>9}  "
          f"{'timed':<{width}}  executable")
    lines = {}  # name: {n: seconds a query}, for the picture
    for n in args.n:
        first = None
        # (name, path or "" for a peer, seconds a query, the figure of each round, or None
        # for a figure not taken in the rounds)
        rows = []
        for program in programs:
            for key, name in (((program,), program.name),
                              ((program, "cpu"), program.name + " (CPU time)")):
                if key + (n,) not in samples:
                    continue
                busy, idle = samples[key + (n,)], samples[key + (0,)]
                per_round = [(b - i) / queries for b, i in zip(busy, idle)]
                rows.append((name, program.path, statistics.median(per_round), per_round))
        if n in first_query:
            rows.append((programs[0].name + ", first query", programs[0].path,
                         statistics.mean(first_query[n]), None))
        for peer, name in (("gp", "gp numbpart"),
                           ("flint", "FLINT arith_number_of_partitions")):
            if (peer, n) in samples:
                rows.append((name, "", statistics.median(samples[(peer, n)]),
                             samples[(peer, n)]))
        for name, path, per_query, per_round in rows:
            lines.setdefault(name, {})[n] = per_query
            if first is None:
                first = per_round
            is_peer = not path
            # The rounds ran everything back to back, so each round's ratio compares two
            # figures taken under the same load; their median is the ratio shown. (For n = 0
            # the executables' figures are 0 by construction: no ratio.)
            ratios = [f / t for f, t in zip(first, per_round or []) if f > 0 and t > 0]
            ratio = (f"{statistics.median(ratios):8.2f}x"
                     if per_round and len(ratios) == len(per_round) else f"{'-':>9}")
            rate = (f"{additions(n) / (per_query * 1e9):8.2f}"
                    if per_query > 0 and not is_peer else f"{'-':>8}")
            count = f"{'-':>10}" if is_peer else f"{additions(n):>10}"
            print(f"{n:>5} {count} {per_query * 1e6:>10.3f} {rate} {ratio}  "
                  f"{name:<{width}}  {path}".rstrip())

    if args.plot:
        what = "sum of Running time lines" if args.running_time else "CPU time"
        title = (f"p(n): cost per query, {what}, median of {args.rounds} rounds of {queries} "
                 "queries\n"
                 f"{machine_caption()}")
        if plot(args.plot, sorted(args.n), lines, peers, title):
            print(f"drawn: {args.plot}")


if __name__ == "__main__":
    main()
