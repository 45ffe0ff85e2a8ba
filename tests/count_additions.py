#!/usr/bin/env python3
"""The vector additions the counter really makes for each n, held to exactly the additions
its code asks for.

Counts how often each instruction of the counter's vector code is executed for one query
of n, and reads the program's disassembly (objdump -d -C) to find which of them are vector
additions of 64-bit lanes: paddq and vpaddq on x86, counted by their register (2 lanes in
xmm, 4 in ymm, 8 in zmm), and NEON's add of .2d vectors (2 lanes). The vector code is every
function of a width's namespace, avx512::, avx2::, sse2:: or neon:: (generationgFunction.cpp
compiles vector_passes.h once in each). The machine's own count is taken, so that what the
compiler made of the source is what is counted. Three counters, each where it can run
(--counter):

- callgrind (valgrind's, the default for an x86 program): a run for each n counts every
  instruction executed. Valgrind has no AVX-512: give it the avx2 or sse2 variant, or the
  8-lane code built for AVX2 (EIGHT_LANES_ON_AVX2, each vector two ymm registers).
- step: tests/step_counter.cpp, built (--step-counter names it), single-steps every call of
  the widths' fill_rows under ptrace, natively, on x86-64 Linux: the AVX-512 code where it
  runs. About 12 us an instruction stepped.
- qemu (the default for an ARM64 program): qemu's user-mode emulator logs every
  instruction of the vector code it executes (-singlestep -d exec,nochain, filtered to the
  code's addresses by -dfilter); --emulator gives the command, with its options, that runs
  the program (default "qemu-aarch64-static -L /usr/aarch64-linux-gnu"), and --objdump
  the target's objdump (default aarch64-linux-gnu-objdump for an ARM64 program).

What the code asks for comes from the code itself: --asked names the same program built
with -DSAY_ADDITIONS_ASKED, which counts one addition at each add_term and names every pass
it makes on standard error (run under --emulator too, when one is given), read by
tests/passes_asked.py. For each n the script prints the passes by
kind with their part sizes (the map of passes, from the code) and checks:

- asked: the machine's additions of W lanes are exactly those the code asks for. Fewer means
  the compiler saved additions, a partial sum made for one entry going into another (GCC
  -O3 does that to the passes without the empty asm of add_term); more means additions made
  outside add_term.
- the sums: the lane additions are no fewer than the sums' own, every entry m up to n one
  for each term besides its first (407,862 at 416); the lanes past n, of terms below entry
  0 and of overlapping chains make more.
- --variant NAME and --register xmm|ymm|zmm|v: every executed function of the vector code
  is in NAME's namespace, every addition in that register (avx2 in ymm, sse2 in xmm,
  avx512 in zmm, or in ymm pairs when built for AVX2, neon in v). A build whose table ran
  another width's code fails, though its counts are right.

    python3 tests/count_additions.py build/tests/integer-splitting-avx2 \\
        --asked build/tests/integer-splitting-avx2-asks [--n 416 200 100 7] \\
        [--variant avx2 --register ymm] [--counter callgrind|step|qemu]

Any check that fails makes the exit status 1. The code a query runs and the size of the
program's code are held by tests/code_footprint.py, which takes callgrind_run from here.
"""

import argparse
import os
import re
import shlex
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # the tests write nothing into the source tree
from passes_asked import LANES_OF_WIDTH, pass_map, passes_asked, queries  # noqa: E402

LANES = {"xmm": 2, "ymm": 4, "zmm": 8, "v": 2}
WIDTH = re.compile(r"\b(avx512|avx2|sse2|neon)::")
# The entries of a width's vector code: one call of one of them is one query.
ENTRY = re.compile(r"^(avx512|avx2|sse2|neon)::fill_rows\(int\)$")
OWN_REGISTER = {"avx512": "zmm", "avx2": "ymm", "sse2": "xmm", "neon": "v"}
# ELF e_machine: the processor families the counter has vector code for.
MACHINES = {3: "i386", 62: "x86-64", 183: "aarch64"}


def width_of(function):
    """The width namespace a demangled function name is in, or None."""
    found = WIDTH.search(function)
    return found.group(1) if found else None


def elf_layout(program):
    """The program's processor family and the link-time address of its code (its first
    executable loadable segment), from its ELF headers."""
    with open(program, "rb") as f:
        data = f.read(1 << 16)
    if data[:4] != b"\x7fELF" or data[5] != 1:
        raise SystemExit(f"{program} is not a little-endian ELF program")
    wide = data[4] == 2
    machine = struct.unpack_from("<H", data, 18)[0]
    if machine not in MACHINES:
        raise SystemExit(f"{program} is for ELF machine {machine}, where the counter has no "
                         "vector code")
    if wide:
        phoff, = struct.unpack_from("<Q", data, 32)
        phentsize, phnum = struct.unpack_from("<HH", data, 54)
    else:
        phoff, = struct.unpack_from("<I", data, 28)
        phentsize, phnum = struct.unpack_from("<HH", data, 42)
    for entry in range(phnum):
        at = phoff + entry * phentsize
        kind, = struct.unpack_from("<I", data, at)
        flags, = struct.unpack_from("<I", data, at + (4 if wide else 24))
        if kind == 1 and flags & 1:  # PT_LOAD, PF_X
            vaddr, = struct.unpack_from("<Q" if wide else "<I", data, at + (16 if wide else 8))
            return MACHINES[machine], vaddr
    raise SystemExit(f"{program} has no executable segment")


def disassembly(objdump, program):
    """{address: (function, mnemonic, operands)} for the vector code's functions, and
    {function: (first address, address past its end)} for them."""
    text = subprocess.run([objdump, "-d", "-C", "--no-show-raw-insn", program],
                          capture_output=True, text=True, check=True).stdout
    code, starts, function = {}, [], ""
    for line in text.splitlines():
        head = re.match(r"^([0-9a-f]+) <(.*)>:$", line)
        if head:
            function = head.group(2)
            starts.append((int(head.group(1), 16), function))
            continue
        body = re.match(r"^\s*([0-9a-f]+):\s+(\S+)\s*(.*)$", line)
        if body and width_of(function):
            code[int(body.group(1), 16)] = (function, body.group(2), body.group(3))
    spans = {}
    for (start, function), (end, _) in zip(starts, starts[1:] + [(max(code, default=0) + 16,
                                                                    "")]):
        if width_of(function):
            spans[function] = (start, end)
    if not code:
        raise SystemExit(f"{objdump} finds no vector code (no function of a width's "
                         f"namespace) in {program}")
    return code, spans


def sums_own_additions(n):
    """The additions the sums of n need: over part sizes i = 2..n and multiples k*i <= n, one
    for every m from k*i to n."""
    return sum(n - k * i + 1 for i in range(2, n + 1) for k in range(1, n // i + 1))


def callgrind_run(program, n):
    """{address: times executed} for every instruction of the program's own code (not of the
    libraries it loads) executed by one query of n, and {address: function name} for them,
    at run-time addresses, as callgrind saw them."""
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "callgrind.out")
        subprocess.run(
            ["valgrind", "--tool=callgrind", "--dump-instr=yes", "--dump-line=no",
             "--compress-pos=no", "--compress-strings=no", "--callgrind-out-file=" + out,
             program],
            input=queries([n]).encode(), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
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


def count_by_callgrind(program, ns, code):
    """[{link-time address: times} of the vector code, for each n], one run each."""
    runs = [callgrind_run(program, n) for n in ns]
    # A position-independent program runs at another address than objdump shows: the
    # distance is the one that puts every executed address on an instruction of the code.
    starts = {}
    for address, (function, _, _) in code.items():
        starts[function] = min(address, starts.get(function, address))
    counted = []
    for n, (counts, names) in zip(ns, runs):
        vector = {a: t for a, t in counts.items() if width_of(names[a])}
        if not vector:
            raise SystemExit(f"n = {n}: callgrind saw no instruction of the counter's vector "
                             "code")
        shifts = {min(vector) - start for start in starts.values()}
        shift = next((s for s in sorted(shifts) if all(a - s in code for a in vector)), None)
        if shift is None:
            raise SystemExit("the executed addresses match no vector code in the disassembly")
        counted.append({a - shift: t for a, t in vector.items()})
    return counted


def count_by_stepping(program, ns, code, spans, step_counter):
    """[{link-time address: times} of the vector code, for each n]: every call of a width's
    fill_rows single-stepped under ptrace, in one run."""
    entries = [start for function, (start, _) in spans.items() if ENTRY.match(function)]
    command = [step_counter] + [a for e in entries for a in ("--entry", f"{e:x}")] + [program]
    run = subprocess.run(command, input=queries(ns), capture_output=True, text=True)
    if run.returncode != 0:
        raise SystemExit(f"{' '.join(command)} failed (status {run.returncode}): "
                         f"{run.stderr.strip()}")
    calls = []
    for line in run.stdout.splitlines():
        fields = line.split()
        if fields[0] == "call":
            calls.append({})
        else:
            address = int(fields[0], 16)
            if address in code:
                calls[-1][address] = int(fields[1])
    return calls


def count_by_qemu(program, ns, code, spans, emulator, linked_code):
    """[{link-time address: times} of the vector code, for each n]: qemu's log of every
    instruction executed in the vector code, in one run, cut at each entry of fill_rows."""
    with tempfile.TemporaryDirectory() as work:
        # Where the emulator loads the program: the start of its code (start_code, the
        # executable segment's address), logged by a run that answers no query.
        log = os.path.join(work, "pages.log")
        subprocess.run(emulator + ["-d", "page", "-D", log, program], input=b"-1\n",
                       stdout=subprocess.DEVNULL, check=True)
        with open(log) as f:
            found = re.search(r"^start_code\s+0x([0-9a-f]+)", f.read(), re.M)
        if not found:
            raise SystemExit(f"{' '.join(emulator)} -d page logs no start_code for {program}")
        shift = int(found.group(1), 16) - linked_code
        ranges = ",".join(f"{start + shift:#x}..{end + shift - 1:#x}"
                          for start, end in sorted(spans.values()))
        log = os.path.join(work, "exec.log")
        subprocess.run(emulator + ["-singlestep", "-d", "exec,nochain", "-dfilter", ranges,
                                   "-D", log, program],
                       input=queries(ns).encode(), stdout=subprocess.DEVNULL, check=True)
        entries = {start + shift for function, (start, _) in spans.items()
                   if ENTRY.match(function)}
        calls = []
        with open(log, "rb") as f:
            for line in f:
                if not line.startswith(b"Trace "):
                    continue
                # Trace CPU: HOST [CS_BASE/PC/FLAGS/CFLAGS] SYMBOL
                pc = int(line.split(b"[", 1)[1].split(b"/", 2)[1], 16)
                if pc in entries:
                    calls.append({})
                if not calls or pc - shift not in code:
                    raise SystemExit(f"{pc:#x} in qemu's log is no instruction of the vector "
                                     f"code loaded at {shift:#x}, or comes before its entry")
                calls[-1][pc - shift] = calls[-1].get(pc - shift, 0) + 1
    return calls


def check_query(n, counts, passes, code, args):
    """Prints what one query's vector code made and returns False when a check fails."""
    functions, registers, by_function = set(), {}, {}
    for address, times in counts.items():
        function, mnemonic, operands = code[address]
        functions.add(function)
        if mnemonic in ("paddq", "vpaddq"):
            register = re.findall(r"%([xyz]mm)", operands)[-1]
        elif mnemonic == "add" and ".2d" in operands:
            register = "v"
        else:
            continue
        registers[register] = registers.get(register, 0) + times
        by_function[function] = by_function.get(function, 0) + times
    widths = sorted({width_of(f) for f in functions})
    print(f"n = {n}: the vector code of {', '.join(widths) or 'no width'} ran, "
          f"{len(functions)} functions")
    if len(widths) != 1:
        print("  one width's code should have counted")
        return False
    width = widths[0]
    if args.variant and width != args.variant:
        print(f"  the {args.variant} variant should have counted with {args.variant}'s code")
        return False
    # The passes' additions are those in the width's registers (in the 8-lane code built
    # for AVX2, --register ymm: each vector two of them). Others are no vectors of the
    # passes: in 32-bit x86 the side sum's 64-bit additions are made in xmm registers too.
    own = args.register or OWN_REGISTER[width]
    lane_additions = registers.get(own, 0) * LANES[own]
    print(f"  vector additions executed: {sum(registers.values()):,} "
          f"({', '.join(f'{r} {t:,}' for r, t in sorted(registers.items()))}), "
          f"lane additions in {own} {lane_additions:,}")
    ok = True
    if args.register and set(registers) - {own}:
        print(f"  every addition should be made in {own} registers")
        ok = False
    W = LANES_OF_WIDTH[width]
    asked = sum(count for _, _, count in passes)
    print(f"  passes: {pass_map(n, passes)}")
    print(f"  additions of {W} lanes the code asks for: {asked:,}, {asked * W:,} lanes: "
          + ("the same" if lane_additions == asked * W else
             f"the machine's are {lane_additions / W:,.1f}, "
             + ("FEWER: the compiler saved additions, a sum made for one entry going into "
                "another" if lane_additions < asked * W else
                "MORE: additions made outside add_term")))
    if lane_additions != asked * W:
        by_kind = {}
        for _, kind, count in passes:
            by_kind[kind] = by_kind.get(kind, 0) + count
        print("  asked, by kind of pass: "
              + ", ".join(f"{kind} {count:,}" for kind, count in by_kind.items()))
        print("  the machine, by function:")
        for function, times in sorted(by_function.items()):
            print(f"    {function:<72} {times:,}")
        ok = False
    wanted = sums_own_additions(n)
    print(f"  the sums' own additions:   {wanted:,}"
          + (f" (lane additions {lane_additions / wanted:.3f} times as many)" if wanted else ""))
    if lane_additions < wanted:
        print("  FEWER lane additions than the sums have: a sum made for one entry is used for "
              "another")
        ok = False
    return ok


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--n", type=int, nargs="+", default=[416],
                        help="the queries counted, each from 0 to 416 (default 416)")
    parser.add_argument("--counter", choices=["callgrind", "step", "qemu"],
                        help="what counts the instructions (default: callgrind for an x86 "
                             "program, qemu for an ARM64 one)")
    parser.add_argument("--asked", metavar="PROGRAM", required=True,
                        help="the same program built with -DSAY_ADDITIONS_ASKED, which "
                             "names each pass and the additions it asks for")
    parser.add_argument("--step-counter", metavar="PATH",
                        help="step_counter built from tests/step_counter.cpp (default: "
                             "step_counter on the PATH)")
    parser.add_argument("--emulator", metavar="COMMAND",
                        help="the emulator's command for --counter qemu, with its options "
                             "(default: qemu-aarch64-static -L /usr/aarch64-linux-gnu)")
    parser.add_argument("--objdump", help="the target's objdump (default: objdump, or "
                                          "aarch64-linux-gnu-objdump for an ARM64 program)")
    parser.add_argument("--variant", choices=["avx512", "avx2", "sse2", "neon"],
                        help="the width whose code must have counted")
    parser.add_argument("--register", choices=sorted(LANES),
                        help="the register every vector addition must be made in")
    args = parser.parse_args()
    for n in args.n:
        if not 0 <= n <= 416:
            parser.error(f"--n {n}: from 0 to 416, where every pass runs to its end")

    machine, linked_code = elf_layout(args.program)
    counter = args.counter or ("qemu" if machine == "aarch64" else "callgrind")
    objdump = args.objdump or ("aarch64-linux-gnu-objdump" if machine == "aarch64"
                               else "objdump")
    code, spans = disassembly(objdump, args.program)
    if counter == "callgrind":
        counted = count_by_callgrind(args.program, args.n, code)
        how = "counted by callgrind"
    elif counter == "step":
        step_counter = args.step_counter or "step_counter"
        counted = count_by_stepping(args.program, args.n, code, spans, step_counter)
        how = "stepped under ptrace"
    else:
        emulator = shlex.split(args.emulator or
                               "qemu-aarch64-static -L /usr/aarch64-linux-gnu")
        counted = count_by_qemu(args.program, args.n, code, spans, emulator,
                                linked_code)
        how = f"traced by {os.path.basename(emulator[0])}"
    asked = passes_asked((emulator if counter == "qemu" else []) + [args.asked], args.n)
    print(f"{args.program} ({machine}), {how}")
    if len(counted) != len(args.n):
        print(f"  {len(counted)} calls of a width's fill_rows for {len(args.n)} queries: "
              "the program did not count them all with its vector code")
        return 1
    failed = False
    for n, counts, passes in zip(args.n, counted, asked):
        failed |= not check_query(n, counts, passes, code, args)

    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
