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
with its split ones. For each n:

- every access of the vector code in the rows moves as many bytes: a vector, or in the
  8-lane code built for AVX2 a part of one (16 bytes by GCC, 32 by clang), each part split
  or not;
- the loads and the stores, split and not, are exactly those asked for, times the parts of
  a vector. Fewer means the compiler merged moves the code makes apart; more, rows read
  again (a window taken as the memory operand of each addition, say); other split ones, a
  count that misjudges them or the parts.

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

from count_additions import (ENTRY, LANES_OF_WIDTH, disassembly, elf_layout, passes_named,
                             queries, width_of)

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


def traced_run(program, ns, linked_code):
    """lackey's trace of one run that answers every n, and the shift of the program's code."""
    work = tempfile.mkdtemp()
    log = os.path.join(work, "lackey.log")
    run = subprocess.Popen(["valgrind", "--tool=lackey", "--trace-mem=yes",
                            "--log-file=" + log, program],
                           stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    run.stdout.readline()  # the title: the program is loaded
    shift = code_shift(run.pid, program, linked_code)
    run.communicate(queries(ns))
    if run.returncode != 0:
        raise SystemExit(f"valgrind --tool=lackey {program} failed (status {run.returncode})")
    return log, work, shift


def count_moves(log, shift, code, entries, rows):
    """[(width, in the rows, in the frame) for each call of a width's fill_rows]: the width
    whose fill_rows it was, and {(kind, size): count} of the vector code's accesses in the
    rows, kind L or S, with (kind + " split", size) for those that cross a line, and the
    same of its accesses outside the rows (its frame)."""
    rows_start, rows_end = rows[0] + shift, rows[0] + rows[1] + shift
    calls, in_code = [], False
    with open(log) as lines:
        for line in lines:
            if line[0] == "I":
                address = int(line[3:line.index(",")], 16) - shift
                in_code = address in code
                if address in entries:
                    calls.append((entries[address], {}, {}))
            elif in_code and line[0] == " " and line[1] in "LSM":
                address, size = line[3:].split(",")
                address, size = int(address, 16), int(size)
                if size < 16 or not calls:
                    continue  # a count or a pointer, not a vector
                _, in_rows, elsewhere = calls[-1]
                where = in_rows if rows_start <= address < rows_end else elsewhere
                for kind in ("L", "S") if line[1] == "M" else line[1]:
                    where[(kind, size)] = where.get((kind, size), 0) + 1
                    if address // LINE != (address + size - 1) // LINE:
                        where[(kind + " split", size)] = where.get((kind + " split", size),
                                                                   0) + 1
    return calls


def check_query(n, width, moves, frame, passes):
    """Prints the machine's loads and stores against those asked for; False when they
    differ."""
    vector = LANES_OF_WIDTH[width] * 8
    sizes = sorted({size for _, size in moves})
    part = sizes[0] if sizes else vector
    parts = vector // part
    asked = {"L": [0, 0], "S": [0, 0]}
    for _, _, _, loads, stores in passes:
        for kind, (all_of_them, split) in (("L", loads), ("S", stores)):
            asked[kind][0] += all_of_them
            asked[kind][1] += split
    ok = True
    if len(sizes) > 1 or vector % part != 0:
        print(f"n = {n}: the {width} code moved {' and '.join(map(str, sizes))} bytes at "
              f"once in the rows, not one part of its {vector}-byte vector: {moves}")
        ok = False
    cells = []
    for kind, name in (("L", "loads"), ("S", "stores")):
        machine, split = moves.get((kind, part), 0), moves.get((kind + " split", part), 0)
        wanted, wanted_split = asked[kind][0] * parts, asked[kind][1]
        same = machine == wanted and split == wanted_split
        ok &= same
        cells.append(f"{machine:,} {name} ({split:,} split)" +
                     ("" if same else f" where the code asks for {wanted:,} "
                      f"({wanted_split:,} split)"))
    spilled = sum(count for (kind, _), count in frame.items() if "split" not in kind)
    print(f"n = {n}: in the rows, of {part} bytes ({parts} to a vector), "
          f"{' and '.join(cells)}: {'as asked' if ok else 'DIFFERENT'}; "
          f"in the frame, {spilled:,} vector moves")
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
    log, work, shift = traced_run(args.program, args.n, linked_code)
    try:
        calls = count_moves(log, shift, code, entries, rows_of(args.objdump, args.program))
    finally:
        os.remove(log)
        os.rmdir(work)
    asked = passes_named(args.asked, args.n, [])
    print(f"{args.program}, traced by lackey")
    if len(calls) != len(args.n):
        print(f"  {len(calls)} calls of a width's fill_rows for {len(args.n)} queries")
        return 1
    failed = False
    for n, (width, moves, frame), passes in zip(args.n, calls, asked):
        failed |= not check_query(n, width, moves, frame, passes)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
