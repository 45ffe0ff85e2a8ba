#!/usr/bin/env python3
"""The additions the counter really makes for one n, set against the sums' own count.

Runs the program on one query of n under valgrind's callgrind, which counts how often each
instruction is executed (--dump-instr=yes), and reads the program's disassembly (objdump -d)
to find which of the instructions executed in the counter's fill_rows_* functions are vector
additions of 64-bit lanes (paddq, vpaddq). Each counts as many additions as its vector has
lanes: 2 for an xmm register, 4 for a ymm. The sums need the additions query_cost.py names
for n (407,862 at n = 416): every entry m up to n one for each term besides its first. A
counter that makes every sum of its own terms makes at least as many lane additions (more:
lanes past n, lanes of terms below entry 0, chains that overlap); one that makes fewer adds
a partial sum made for one entry into another, as GCC -O3 does to the vector passes without
the empty asm of add_term. Then the script says so and its exit status is 1.

    python3 bench/count_additions.py build-avx2/integer-splitting [--n 416]

The machine's own count is taken, not one the source keeps of itself, so that what the
compiler made of the source is what is counted. Valgrind has no AVX-512: give it a build of
the avx2 or sse2 variant (cmake -DCOUNTER_VARIANT=avx2), or a default build, which picks
AVX2 under valgrind. It needs valgrind and binutils' objdump; the plain variant's additions
are scalar or the compiler's own vectors, and are not counted.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from query_cost import additions  # noqa: E402

LANES = {"xmm": 2, "ymm": 4, "zmm": 8}


def executed_instructions(program, n):
    """{address: times executed} for the instructions of the fill_rows_* functions, from
    callgrind's output for one query of n, with the function names and addresses as they
    were at run time."""
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "callgrind.out")
        subprocess.run(
            ["valgrind", "--tool=callgrind", "--dump-instr=yes", "--dump-line=no",
             "--compress-pos=no", "--compress-strings=no", "--callgrind-out-file=" + out,
             program],
            input=f"{n}\n-1\n".encode(), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            check=True)
        counts, function, skip = {}, "", False
        with open(out) as lines:
            for line in lines:
                if line.startswith("fn="):
                    function = line[3:].strip()
                elif line.startswith("calls="):
                    skip = True  # the next line is the cost of the call, not an instruction
                elif line[:2] == "0x":
                    if not skip and function.startswith("fill_rows_"):
                        address, cost = line.split()[:2]
                        counts[int(address, 16)] = counts.get(int(address, 16), 0) + int(cost)
                    skip = False
        return counts


def disassembly(program):
    """{address: (function, mnemonic, operands)} for the fill_rows_* functions."""
    text = subprocess.run(["objdump", "-d", "-C", "--no-show-raw-insn", program],
                          capture_output=True, text=True, check=True).stdout
    code, function = {}, ""
    for line in text.splitlines():
        head = re.match(r"^([0-9a-f]+) <(.*)>:$", line)
        if head:
            function = head.group(2)
            continue
        body = re.match(r"^\s*([0-9a-f]+):\s+(\S+)\s*(.*)$", line)
        if body and function.startswith("fill_rows_"):
            code[int(body.group(1), 16)] = (function, body.group(2), body.group(3))
    return code


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--n", type=int, default=416)
    args = parser.parse_args()

    counts = executed_instructions(args.program, args.n)
    code = disassembly(args.program)
    if not counts:
        raise SystemExit("callgrind saw no instruction of a fill_rows_* function")
    # A position-independent program runs at another address than objdump shows: the
    # distance is the one that puts every executed address on an instruction of the code.
    starts = {}
    for address, (function, _, _) in code.items():
        starts[function] = min(address, starts.get(function, address))
    shifts = {min(counts) - start for start in starts.values()}
    shift = next((s for s in sorted(shifts) if all(a - s in code for a in counts)), None)
    if shift is None:
        raise SystemExit("the executed addresses match no fill_rows_* code in the disassembly")

    lane_additions, vector_additions, functions = 0, 0, set()
    for address, times in counts.items():
        function, mnemonic, operands = code[address - shift]
        functions.add(function)
        if mnemonic in ("paddq", "vpaddq"):
            register = re.findall(r"%([xyz]mm)", operands)[-1]
            vector_additions += times
            lane_additions += times * LANES[register]
    wanted = additions(args.n)
    print(f"n = {args.n}, {args.program}, counting in {', '.join(sorted(functions))}")
    print(f"  vector additions executed: {vector_additions:,}")
    print(f"  lane additions:            {lane_additions:,}")
    print(f"  the sums' own additions:   {wanted:,} "
          f"(lane additions {lane_additions / wanted:.3f} times as many)")
    if lane_additions < wanted:
        print("  FEWER additions than the sums have: a sum made for one entry is used for "
              "another")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
