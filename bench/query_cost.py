#!/usr/bin/env python3
"""Per-query cost of the counter, measured through the whole program.

Runs each executable on many queries of n and on as many queries of 0, in several rounds,
and reports the difference of their CPU times (user + system) per query: what computing p(n)
costs, without the dialogue around it. Each round runs every executable and peer back to
back, and each figure is the median over the rounds of that round's difference: the machines
are shared and their speed drifts, and two copies of one program timed so agree within a few
per cent, where the best of each one's runs taken apart did not (up to 2x).

When PARI/GP is installed (Debian package pari-gp), its numbpart(n) is timed in the same
rounds as a peer to compare against: gp runs once per n and round, times a loop of
numbpart(n) calls and an empty loop of the same length with its own CPU clock
(getabstime()), and the difference per call is its figure. --no-gp leaves it out.

When FLINT is installed (Debian package libflint-dev, with a C compiler: $CC, else cc), its
arith_number_of_partitions(p, n) is the second peer, timed the same way: the script builds
bench/flint_partitions.c into a temporary directory (cc -O2 ... -lflint -lmpfr -lgmp), which
runs once per n and round, times a loop of calls and an empty loop of the same length with
the process's own CPU clock, and prints p(n) with the two times; the difference per call is
its figure. Every p(n) it prints is checked against Euler's pentagonal recurrence, and the
build against p(416) = 17873792969689876004, so a broken build stops the script. Without
libflint-dev the script says it skips FLINT and goes on; --no-flint leaves it out. Neither gp
nor FLINT is ever a part of the program.

    python3 bench/query_cost.py build/integer-splitting [OTHER-EXECUTABLE ...]

Each executable is named by its variant and build, read off the CMakeCache.txt beside it:
COUNTER_VARIANT ("default" when empty), and, for a cross build, its toolchain file's name
(e.g. "default, i686-linux-gnu"); without a CMakeCache.txt, by the executable's file name.
--label PATH=NAME names the line of executable PATH yourself (the text before the first "="
must be one of the executables given), e.g. for an old and a new build of one variant:

    python3 bench/query_cost.py new/build-avx2/integer-splitting \\
        old/build-avx2/integer-splitting --label old/build-avx2/integer-splitting="43a3a58 avx2"

Two executables left with the same name are told apart by a number (" #2"), with a warning.
The tables show each name with the executable's path; the picture shows the names only.

With --running-time the program's own "Running time" lines are summed instead, over many
queries of n and as many of 0, and the difference per query is the figure. That is the way
to time the Windows program under wine, where the CPU time of the process is mostly the
wine server's: an executable whose name ends in .exe is run under wine64 (WINEDEBUG=-all,
WINEPREFIX as in the environment). A Linux executable can be timed the same way in the same
run, so the two are compared alike; its CPU time is shown beside, as its Running time
lines are rounded to 10 us (two decimals of a millisecond), too coarse for a cost of a few us:

    python3 bench/query_cost.py --running-time build-win64/integer-splitting.exe \\
        build/integer-splitting

--first-query ROUNDS also gives, for the first executable (the program a person runs) and
each n, what a person's one query costs: the mean of the time line of the one query of
ROUNDS fresh processes (its code and rows not yet in the caches), on the row "NAME, first
query" and as a dotted line in the picture. bench/first_query.py compares first queries of
several executables.

--plot FILE.svg also draws the figures as a picture: the cost per query against n, one line
for each executable, by its name, and a dashed one for gp and for FLINT when they are timed.
It needs matplotlib (Debian package
python3-matplotlib), imported only then; without it the script says so and prints the
tables all the same.
"""

import argparse
import datetime
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile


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

    # "Running time", the colon in whichever encoding (UTF-8 EF BC 9A, or A3 BA from the
    # Windows program), a space, the milliseconds with two decimals, " ms", maybe a CR.
    RUNNING_TIME = re.compile(rb"^Running time[^ \r\n]* ([0-9]+)\.([0-9]{2}) ms\r?$", re.M)

    def running_time_seconds(self, input_file, queries):
        """The sum of the Running time lines of one run reading input_file."""
        with open(input_file, "rb") as stdin:
            done = subprocess.run(self.command, stdin=stdin, stdout=subprocess.PIPE,
                                  env=self.env, check=False)
        if done.returncode != 0:
            raise SystemExit(f"{self.path} failed with status {done.returncode}")
        readings = self.RUNNING_TIME.findall(done.stdout)
        if len(readings) != queries:
            raise SystemExit(f"{self.path}: {len(readings)} Running time lines for "
                             f"{queries} queries")
        hundredths = sum(int(whole) * 100 + int(fraction) for whole, fraction in readings)
        return hundredths / 100 / 1000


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


def cmake_cache_entry(cache, name):
    """The value of entry name in the lines of a CMakeCache.txt, or None."""
    for line in cache:
        key, _, value = line.rstrip("\r\n").partition("=")
        if key.split(":")[0] == name:
            return value
    return None


def build_name(path):
    """The name of an executable's line, by its variant and build, from the CMakeCache.txt
    beside it: COUNTER_VARIANT ("default" when empty), and for a cross build the name of its
    toolchain file. Without that file, the executable's own name."""
    try:
        with open(os.path.join(os.path.dirname(os.path.abspath(path)), "CMakeCache.txt"),
                  encoding="utf-8", errors="replace") as f:
            cache = f.readlines()
    except OSError:
        return os.path.basename(path)
    name = cmake_cache_entry(cache, "COUNTER_VARIANT") or "default"
    toolchain = cmake_cache_entry(cache, "CMAKE_TOOLCHAIN_FILE")
    if toolchain:
        name += ", " + os.path.splitext(os.path.basename(toolchain))[0]
    return name


def line_names(paths, labels):
    """The name of each executable's line: the --label given for it (PATH=NAME), else its
    build_name; a name that would be taken twice gets a number, with a warning."""
    given = {}
    for label in labels:
        path, equals, name = label.partition("=")
        matching = [p for p in paths if os.path.realpath(p) == os.path.realpath(path)]
        if not equals or not name or not matching:
            raise SystemExit(f"--label {label}: not PATH=NAME with PATH one of the executables")
        for p in matching:
            given[p] = name
    names = []
    for path in paths:
        name = given.get(path) or build_name(path)
        if name in names:
            number = 2
            while f"{name} #{number}" in names:
                number += 1
            print(f"{path}: a second line named {name!r}, drawn as {name} #{number}; "
                  "name it with --label PATH=NAME", file=sys.stderr)
            name = f"{name} #{number}"
        names.append(name)
    return names


def processor_name():
    """The processor's model name as /proc/cpuinfo gives it, with its family and model
    numbers where it has them (a virtual machine's model name may be only "AMD EPYC"), or
    the platform's word for it."""
    fields = {}
    try:
        with open("/proc/cpuinfo", encoding="utf-8", errors="replace") as cpuinfo:
            for line in cpuinfo:
                key, _, value = line.partition(":")
                if not line.strip():
                    break  # the first processor's fields are enough
                fields.setdefault(key.strip(), value.strip())
    except OSError:
        pass
    name = next((fields[k] for k in ("model name", "Model", "Hardware") if fields.get(k)), "")
    if name and fields.get("cpu family") and fields.get("model"):
        return f"{name} (family {fields['cpu family']} model {fields['model']})"
    if name:
        return name
    import platform
    return platform.processor() or platform.machine() or "unknown processor"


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
        # turn.
        samples = {}
        for k in range(args.rounds):
            # Each round starts with another executable: the first of a round ran up to 20%
            # faster at n = 100 than the same program second (two copies of one program).
            in_turn = programs[k % len(programs):] + programs[:k % len(programs)]
            for n in inputs:
                for program in in_turn:
                    if args.running_time:
                        seconds = program.running_time_seconds(inputs[n], queries)
                        samples.setdefault((program.path, n), []).append(seconds)
                        if not program.windows and not args.no_cpu:
                            seconds = program.cpu_seconds(inputs[n])
                            samples.setdefault((program.path, "cpu", n), []).append(seconds)
                    else:
                        seconds = program.cpu_seconds(inputs[n])
                        samples.setdefault((program.path, n), []).append(seconds)
                if args.gp and n in args.n:
                    seconds = gp_seconds_per_call(args.gp, n, args.gp_calls)
                    samples.setdefault(("gp", n), []).append(seconds)
                if flint and n in args.n:
                    seconds = flint_seconds_per_call(flint, n, args.flint_calls, counts[n])
                    samples.setdefault(("flint", n), []).append(seconds)

    # n: the first executable's time lines, in seconds, of the first query of fresh processes
    first_queries = {}
    if args.first_query:
        from first_query import fresh
        if programs[0].windows:
            raise SystemExit("--first-query: the first executable's time line under wine "
                             "is wine's start as much as its own")
        for n in args.n:
            times = fresh([programs[0].path], n, args.first_query)[programs[0].path]
            first_queries[n] = [t / 1000 for t in times]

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
    if first_queries:
        print(f"first query: the one query of {args.first_query} fresh processes, the mean of "
              "their Running time lines (10 us steps)")
    peers = {"gp numbpart"} if args.gp else set()
    peers |= {"FLINT arith_number_of_partitions"} if flint else set()
    shown = [p.name + (" (CPU time)" if (p.path, "cpu", 0) in samples else "")
             for p in programs]
    if first_queries:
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
            for key, name in (((program.path,), program.name),
                              ((program.path, "cpu"), program.name + " (CPU time)")):
                if key + (n,) not in samples:
                    continue
                busy, idle = samples[key + (n,)], samples[key + (0,)]
                per_round = [(b - i) / queries for b, i in zip(busy, idle)]
                rows.append((name, program.path, statistics.median(per_round), per_round))
        if n in first_queries:
            rows.append((programs[0].name + ", first query", programs[0].path,
                         statistics.mean(first_queries[n]), None))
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
