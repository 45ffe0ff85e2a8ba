#!/usr/bin/env python3
"""The additions the counter really makes for one n, set against the sums' own count, and
the code one query runs.

Runs the program on one query of n under valgrind's callgrind, which counts how often each
instruction is executed (--dump-instr=yes), and reads the program's disassembly (objdump -d)
to find which of the instructions executed in the counter's vector code are vector additions
of 64-bit lanes (paddq, vpaddq). The vector code is every function of a width's namespace,
avx512::, avx2::, sse2:: or neon:: (generationgFunction.cpp compiles vector_passes.h once in
each). Each addition counts as many additions as its register has lanes: 2 for an xmm
register, 4 for a ymm, 8 for a zmm. The sums need the additions query_cost.py names for n
(407,862 at n = 416): every entry m up to n one for each term besides its first. A counter
that makes every sum of its own terms makes at least as many lane additions (more: lanes past
n, lanes of terms below entry 0, chains that overlap); one that makes fewer adds a partial sum
made for one entry into another, as GCC -O3 does to the vector passes without the empty asm
of add_term. Then the script says so and its exit status is 1.

    python3 bench/count_additions.py build-avx2/integer-splitting [--n 416] \\
        [--variant avx2 --register ymm] [--most-distinct 3500] \\
        [--most-text 65536 --text-of build/integer-splitting]

--variant NAME and --register xmm|ymm|zmm say which code must have counted: every executed
function of the vector code in NAME's namespace, every addition in that register (the avx2
variant in ymm, 32 bytes, sse2 in xmm, 16 bytes; the 8-lane code built for AVX2 for the
tests, avx512 in ymm pairs). A build whose table ran another width's code fails, though its
counts are right.

The code a query runs: the instructions of the program's own code executed for one query of
n and not for one query of 0 (a second run under callgrind), each counted once. That is the code
the processor's front end has to hold while the counter runs; --most-distinct fails above a
number. The size of the program's .text section is shown beside it (of another program with
--text-of, such as the default build beside a variant's, which a compiler may have pruned of
the widths it never picks); --most-text fails above a number of bytes.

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
WIDTH = re.compile(r"\b(avx512|avx2|sse2|neon)::")


def width_of(function):
    """The width namespace a demangled function name is in, or None."""
    found = WIDTH.search(function)
    return found.group(1) if found else None


def executed_instructions(program, n):
    """{address: times executed} for every instruction of the program's own code (not of the
    libraries it loads) executed by one query of n, and {address: function name} for them,
    as callgrind saw them at run time."""
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "callgrind.out")
        subprocess.run(
            ["valgrind", "--tool=callgrind", "--dump-instr=yes", "--dump-line=no",
             "--compress-pos=no", "--compress-strings=no", "--callgrind-out-file=" + out,
             program],
            input=f"{n}\n-1\n".encode(), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            check=True)
        own = os.path.realpath(program)
        counts, names, function, in_program, skip = {}, {}, "", False, False
        with open(out) as lines:
            for line in lines:
                if line.startswith("ob="):
                    # Each object's addresses are its own: a library's can equal the program's.
                    in_program = os.path.realpath(line[3:].strip()) == own
                elif line.startswith("fn="):
                    function = line[3:].strip()
                elif line.startswith("calls="):
                    skip = True  # the next line is the cost of the call, not an instruction
                elif line[:2] == "0x":
                    if not skip and in_program:
                        address, cost = line.split()[:2]
                        address = int(address, 16)
                        counts[address] = counts.get(address, 0) + int(cost)
                        names[address] = function
                    skip = False
        return counts, names


def disassembly(program):
    """{address: (function, mnemonic, operands)} for the vector code's functions."""
    text = subprocess.run(["objdump", "-d", "-C", "--no-show-raw-insn", program],
                          capture_output=True, text=True, check=True).stdout
    code, function = {}, ""
    for line in text.splitlines():
        head = re.match(r"^([0-9a-f]+) <(.*)>:$", line)
        if head:
            function = head.group(2)
            continue
        body = re.match(r"^\s*([0-9a-f]+):\s+(\S+)\s*(.*)$", line)
        if body and width_of(function):
            code[int(body.group(1), 16)] = (function, body.group(2), body.group(3))
    return code


def text_bytes(program):
    """The size of the program's .text section, from objdump -h."""
    text = subprocess.run(["objdump", "-h", program], capture_output=True, text=True,
                          check=True).stdout
    for line in text.splitlines():
        fields = line.split()
        if len(fields) > 2 and fields[1] == ".text":
            return int(fields[2], 16)
    raise SystemExit(f"{program} has no .text section")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--n", type=int, default=416)
    parser.add_argument("--variant", choices=["avx512", "avx2", "sse2", "neon"],
                        help="the width whose code must have counted")
    parser.add_argument("--register", choices=sorted(LANES),
                        help="the register every vector addition must be made in")
    parser.add_argument("--most-distinct", type=int,
                        help="fail when one query runs more distinct instructions than this")
    parser.add_argument("--most-text", type=int,
                        help="fail when the program's .text is larger than this, in bytes")
    parser.add_argument("--text-of", metavar="PROGRAM",
                        help="the program whose .text is shown and held to --most-text "
                             "(default: the one counted)")
    args = parser.parse_args()

    counts, names = executed_instructions(args.program, args.n)
    vector_counts = {a: t for a, t in counts.items() if width_of(names[a])}
    code = disassembly(args.program)
    if not vector_counts:
        raise SystemExit("callgrind saw no instruction of the counter's vector code")
    # A position-independent program runs at another address than objdump shows: the
    # distance is the one that puts every executed address on an instruction of the code.
    starts = {}
    for address, (function, _, _) in code.items():
        starts[function] = min(address, starts.get(function, address))
    shifts = {min(vector_counts) - start for start in starts.values()}
    shift = next((s for s in sorted(shifts) if all(a - s in code for a in vector_counts)),
                 None)
    if shift is None:
        raise SystemExit("the executed addresses match no vector code in the disassembly")

    lane_additions, vector_additions, functions = 0, 0, set()
    registers = {}
    for address, times in vector_counts.items():
        function, mnemonic, operands = code[address - shift]
        functions.add(function)
        if mnemonic in ("paddq", "vpaddq"):
            register = re.findall(r"%([xyz]mm)", operands)[-1]
            vector_additions += times
            lane_additions += times * LANES[register]
            registers[register] = registers.get(register, 0) + times
    wanted = additions(args.n)
    widths = sorted({width_of(f) for f in functions})
    failed = False
    print(f"n = {args.n}, {args.program}: the vector code of {', '.join(widths)} ran, "
          f"{len(functions)} functions")
    print(f"  vector additions executed: {vector_additions:,} "
          f"({', '.join(f'{r} {t:,}' for r, t in sorted(registers.items()))})")
    print(f"  lane additions:            {lane_additions:,}")
    print(f"  the sums' own additions:   {wanted:,} "
          f"(lane additions {lane_additions / wanted:.3f} times as many)")
    if lane_additions < wanted:
        print("  FEWER additions than the sums have: a sum made for one entry is used for "
              "another")
        failed = True
    if args.variant and widths != [args.variant]:
        print(f"  the {args.variant} variant should have counted with {args.variant}'s code "
              "alone")
        failed = True
    if args.register and list(registers) != [args.register]:
        print(f"  every addition should be made in {args.register} registers")
        failed = True

    baseline, _ = executed_instructions(args.program, 0)
    distinct = len(set(counts) - set(baseline))
    text_of = args.text_of or args.program
    text = text_bytes(text_of)
    print(f"  code one query runs:       {distinct:,} distinct instructions executed at "
          f"n = {args.n} and not at 0"
          + (f" (at most {args.most_distinct:,})" if args.most_distinct else ""))
    print(f"  .text of {text_of}: {text:,} bytes"
          + (f" (at most {args.most_text:,})" if args.most_text else ""))
    if args.most_distinct and distinct > args.most_distinct:
        print("  MORE distinct instructions than the processor's front end is meant to hold")
        failed = True
    if args.most_text and text > args.most_text:
        print("  a LARGER .text than allowed")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
