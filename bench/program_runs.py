"""Runs of the whole program, for query_cost.py, compare_counters.py and pass_costs.py: the
Release build's options for a tree's source and the commands that build and run it, its time
lines, the first query of fresh processes and the page faults it takes, the names of builds,
and the processor's name and units.

The first query is read from the program's own "Running time" line, as a person sees it:
only a whole program started afresh shows what comes before that query, its code and rows
not yet in the caches."""

import os
import platform
import re
import resource
import shlex
import subprocess
import sys

# "Running time", the colon in whichever encoding (UTF-8 EF BC 9A, or A3 BA from the
# Windows program), a space, the milliseconds with two decimals, " ms", maybe a CR.
RUNNING_TIME = re.compile(rb"^Running time[^ \r\n]* ([0-9]+)\.([0-9]{2}) ms\r?$", re.M)


def running_times(output, queries, path):
    """The Running time lines of one run's standard output, in seconds; path's run must have
    answered queries queries, or the script stops."""
    readings = RUNNING_TIME.findall(output)
    if len(readings) != queries:
        raise SystemExit(f"{path}: {len(readings)} Running time lines for {queries} queries")
    return [(int(whole) * 100 + int(hundredths)) / 100_000 for whole, hundredths in readings]


def first_queries(paths, n, rounds):
    """The time line of the one query of n of a fresh process, in seconds: a list of rounds
    for each executable of paths. Each round starts every executable once, a different one
    first each round, so that all meet the same drift of a shared machine; compare their
    means (the lines step by 10 us, too coarse for a median or a ratio of one round)."""
    times = {path: [] for path in paths}
    for k in range(rounds):
        for path in paths[k % len(paths):] + paths[:k % len(paths)]:
            done = subprocess.run([path], input=f"{n}\n-1\n".encode(), capture_output=True,
                                  check=False)
            if done.returncode != 0:
                raise SystemExit(f"{path} failed with status {done.returncode}")
            times[path] += running_times(done.stdout, 1, path)
    return times


def minor_faults(path, text):
    """The minor page faults of one fresh process of path given text on standard input: the
    kernel's count for the child, which getrusage adds to this process's children's once it
    has ended."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_minflt
    done = subprocess.run([path], input=text.encode(), capture_output=True, check=False)
    if done.returncode != 0:
        raise SystemExit(f"{path} failed with status {done.returncode}")
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_minflt - before


def first_query_faults(paths, n, rounds):
    """The page faults of fresh processes that answer one query of n, and of as many that
    answer nothing, which start and end alike: ([faults answering n], [faults answering
    nothing]) for each executable of paths, in rounds that start a different one first each
    round. The difference of their medians is what the query takes (each process's count
    varies by a few from run to run). Unlike a time, a count of faults is the same on a
    loaded machine, and on a virtual machine that pays for each fault many times over."""
    faults = {path: ([], []) for path in paths}
    for k in range(rounds):
        for path in paths[k % len(paths):] + paths[:k % len(paths)]:
            faults[path][0].append(minor_faults(path, f"{n}\n-1\n"))
            faults[path][1].append(minor_faults(path, "-1\n"))
    return faults


def cmake_cache_entry(cache, name):
    """The value of entry name in the lines of a CMakeCache.txt, or None."""
    for line in cache:
        key, _, value = line.rstrip("\r\n").partition("=")
        if key.split(":")[0] == name:
            return value
    return None


def build_name(path):
    """An executable's name by its variant and build, from the CMakeCache.txt beside it:
    COUNTER_VARIANT ("default" when empty), and for a cross build the name of its toolchain
    file ("default, i686-linux-gnu"). Without that file, the executable's file name."""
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
    """The name of each executable: the label given for it (PATH=NAME), else its build_name;
    a name that would be taken twice gets a number (" #2"), with a warning."""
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
            print(f"{path}: a second line named {name!r}, shown as {name} #{number}; "
                  "name it with --label PATH=NAME", file=sys.stderr)
            name = f"{name} #{number}"
        names.append(name)
    return names


def first_processor_fields():
    """{field: value} of the first processor in /proc/cpuinfo, empty where there is none."""
    fields = {}
    try:
        with open("/proc/cpuinfo", encoding="utf-8", errors="replace") as cpuinfo:
            for line in cpuinfo:
                if not line.strip():
                    break  # the first processor's fields are enough
                key, _, value = line.partition(":")
                fields.setdefault(key.strip(), value.strip())
    except OSError:
        pass
    return fields


def processor_has(unit):
    """Whether /proc/cpuinfo names the unit among the processor's flags (x86: "avx512f")."""
    return unit in first_processor_fields().get("flags", "").split()


def processor_name():
    """The processor's model name as /proc/cpuinfo gives it, with its family and model
    numbers where it has them (a virtual machine's model name may be only "AMD EPYC"), or
    the platform's word for it."""
    fields = first_processor_fields()
    name = next((fields[k] for k in ("model name", "Model", "Hardware") if fields.get(k)), "")
    if name and fields.get("cpu family") and fields.get("model"):
        return f"{name} (family {fields['cpu family']} model {fields['model']})"
    return name or platform.processor() or platform.machine() or "unknown processor"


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
