#!/usr/bin/env python3
"""The loads and stores of vectors the counter really makes in its rows for each n, and the
split ones among them, held to exactly those its code asks for.

valgrind's lackey traces every instruction the program executes and every address it reads
and writes; the accesses counted are those that the counter's vector code (every function
of a width's namespace, as tests/count_additions.py finds it in objdump -d -C) makes in the
rows (the symbol rows, as nm -S sizes it), each split when it crosses a 64-byte line. This
is a count of its own: addresses as the machine used them, not as the code computes them.
What the code asks for comes from --asked, the same program built with -DSAY_ADDITIONS_ASKED,
which counts at each load and store and names every pass with its loads and stores, each
with its split ones and places. For each n:

- every access of the vector code in the rows moves as many bytes: a vector, or in the
  8-lane code built for AVX2 a part of one (16 bytes by GCC, 32 by clang), each part split
  or not;
- the loads and the stores, split and not, and at each place in a line (the entry of the
  line they start at), are exactly those asked for, times the parts of a vector. Fewer
  means the compiler merged moves the code makes apart; more, rows read again (a window
  taken as the memory operand of each addition, say); other split ones or places, a count
  that misjudges them or the parts, or rows that moved off the lines.

The vector code's loads and stores in its frame (sums the compiler spilled) are shown beside
them, not checked. valgrind runs x86 programs here without AVX-512: give it the avx2 or sse2
variant, or the 8-lane code built for AVX2.

    python3 tests/count_accesses.py build/tests/integer-splitting-avx2 \\
        --asked build/tests/integer-splitting-avx2-asks [--n 416 100 45 7]
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # the tests write nothing into the source tree
from count_additions import ENTRY, disassembly, elf_layout, width_of  # noqa: E402
from passes_asked import LANES_OF_WIDTH, passes_named, queries  # noqa: E402

LINE = 64


def rows_of(objdump, program):
    """The link-time address of the rows and their size in bytes, from nm -S."""
    nm = os.path.join(os.path.dirname(objdump),
                      os.path.basename(objdump).replace("objdump", "nm"))
    listing = subprocess.run([nm, "-S", "-C", program], capture_output=True, text=True,
                             check=True).stdout
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) == 4 and fields[3] == "rows":
            return int(fields[0], 16), int(fields[1], 16)
    raise SystemExit(f"{program} has no symbol rows (stripped?)")


def code_shift(pid, program, linked_code):
    """How far the program's code lies from its link-time address in the process pid: its
    executable mapping in /proc/PID/maps against the executable segment's address."""
    own = os.path.realpath(program)
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            fields = line.split()
            if len(fields) == 6 and fields[5] == own and "x" in fields[1]:
                return int(fields[0].split("-")[0], 16) - (linked_code & ~0xFFF)
    raise SystemExit(f"{program} has no executable mapping in /proc/{pid}/maps")


def traced_run(program, ns, linked_code, work):
    """lackey's trace of one run that answers every n, a file in the directory work, and the
    shift of the program's code."""
    log = os.path.join(work, "lackey.log")
    run = subprocess.Popen(["valgrind", "--tool=lackey", "--trace-mem=yes",
                            "--log-file=" + log, program],
                           stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    run.stdout.readline()  # the title: the program is loaded
    shift = code_shift(run.pid, program, linked_code)
    run.communicate(queries(ns))
    if run.returncode != 0:
        raise SystemExit(f"valgrind --tool=lackey {program} failed (status {run.returncode})")
    return log, shift


class Moves:
    """Loads or stores of a vector code: how many of each size, the split ones, and the
    moves at each place in a line (the entry they start at, 0 to 7)."""

    def __init__(self):
        self.sizes, self.split, self.places = {}, 0, [0] * 8

    def add(self, address, size):
        self.sizes[size] = self.sizes.get(size, 0) + 1
        self.split += address // LINE != (address + size - 1) // LINE
        self.places[address % LINE // 8] += 1


def count_moves(log, shift, code, entries, rows):
    """[(width, {"L": loads, "S": stores} in the rows, moves in the frame) for each call of
    a width's fill_rows], the width being the one whose fill_rows it was: the Moves of 16
    bytes or more that the vector code makes (a modify, M, is a load and a store)."""
    rows_start, rows_end = rows[0] + shift, rows[0] + rows[1] + shift
    calls, in_code = [], False
    with open(log) as lines:
        for line in lines:
            if line[0] == "I":
                address = int(line[3:line.index(",")], 16) - shift
                in_code = address in code
                if address in entries:
                    calls.append((entries[address], {"L": Moves(), "S": Moves()}, [0]))
            elif in_code and line[0] == " " and line[1] in "LSM" and calls:
                address, size = line[3:].split(",")
                address, size = int(address, 16), int(size)
                if size < 16:
                    continue  # a count or a pointer, not a vector
                _, in_rows, frame = calls[-1]
                for kind in "LS" if line[1] == "M" else line[1]:
                    if rows_start <= address < rows_end:
                        in_rows[kind].add(address, size)
                    else:
                        frame[0] += 1
    return calls


def check_query(n, width, in_rows, frame, passes):
    """Prints the machine's loads and stores in the rows against those asked for; False
    when they differ."""
    vector = LANES_OF_WIDTH[width] * 8
    sizes = sorted(set(in_rows["L"].sizes) | set(in_rows["S"].sizes))
    part = sizes[0] if sizes else vector
    parts = vector // part
    ok = True
    if len(sizes) > 1 or vector % part != 0:
        print(f"n = {n}: the {width} code moved {' and '.join(map(str, sizes))} bytes at "
              f"once in the rows, not one part of its {vector}-byte vector")
        ok = False
    cells = []
    for kind, name, index in (("L", "loads", 3), ("S", "stores", 4)):
        machine = in_rows[kind]
        asked = [pass_[index] for pass_ in passes]
        wanted = sum(all_of_them for all_of_them, _, _ in asked) * parts
        wanted_split = sum(split for _, split, _ in asked)
        wanted_places = [sum(places[k] for _, _, places in asked) for k in range(8)]
        moved = machine.sizes.get(part, 0)
        same = (moved, machine.split, machine.places) == (wanted, wanted_split, wanted_places)
        ok &= same
        cells.append(f"{moved:,} {name} ({machine.split:,} split)" +
                     ("" if same else f" at places 0-7 {machine.places}, where the code asks "
                      f"for {wanted:,} ({wanted_split:,} split) at {wanted_places}"))
    print(f"n = {n}: in the rows, of {part} bytes ({parts} to a vector), "
          f"{' and '.join(cells)}: {'as asked, at each place' if ok else 'DIFFERENT'}; "
          f"in the frame, {frame[0]:,} vector moves")
    return ok


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--asked", metavar="PROGRAM", required=True,
                        help="the same program built with -DSAY_ADDITIONS_ASKED")
    parser.add_argument("--n", type=int, nargs="+", default=[416, 100, 45, 7])
    parser.add_argument("--objdump", default="objdump")
    args = parser.parse_args()

    _, linked_code = elf_layout(args.program)
    code, spans = disassembly(args.objdump, args.program)
    entries = {start: width_of(function) for function, (start, _) in spans.items()
               if ENTRY.match(function)}
    with tempfile.TemporaryDirectory() as work:
        log, shift = traced_run(args.program, args.n, linked_code, work)
        calls = count_moves(log, shift, code, entries, rows_of(args.objdump, args.program))
    asked = passes_named([args.asked], args.n)
    print(f"{args.program}, traced by lackey")
    if len(calls) != len(args.n):
        print(f"  {len(calls)} calls of a width's fill_rows for {len(args.n)} queries")
        return 1
    failed = False
    for n, (width, in_rows, frame), passes in zip(args.n, calls, asked):
        failed |= not check_query(n, width, in_rows, frame, passes)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
