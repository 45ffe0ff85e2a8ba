#!/usr/bin/env python3
"""The code the counter takes, held to limits: the distinct instructions one query runs, and
the bytes of the program's code.

- --most-distinct N (callgrind, on an x86 program valgrind runs): the instructions of the
  program's own code executed for one query of --n (416) and not for one query of 0, each
  counted once, from two runs: the code the processor's front end has to hold while the
  counter runs.
- --most-text BYTES: the size of the program's .text section, every width's code included.
- --most-width-bytes WIDTH=BYTES: the bytes of the functions of one width's namespace
  (avx512::, avx2::, sse2::, neon::), from the sizes nm gives their symbols.

    python3 tests/code_footprint.py build/tests/integer-splitting-avx2 --most-distinct 3500
    python3 tests/code_footprint.py build/integer-splitting --most-text 73728 \\
        --most-width-bytes avx512=28672

The sizes are of the program named: the default build holds every width, where a variant's
build may have been pruned by the compiler of the widths it never picks. Any limit exceeded
makes the exit status 1. The additions themselves are held by tests/count_additions.py,
whose callgrind_run counts the instructions here too.
"""

import argparse
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # the tests write nothing into the source tree
from count_additions import callgrind_run


def distinct_instructions(program, n):
    """The instructions of the program's own code that one query of n executes and one
    query of 0 does not."""
    query, _ = callgrind_run(program, n)
    nothing, _ = callgrind_run(program, 0)
    return len(set(query) - set(nothing))


def text_bytes(objdump, program):
    """The size of the program's .text section, from objdump -h."""
    text = subprocess.run([objdump, "-h", program], capture_output=True, text=True,
                          check=True).stdout
    for line in text.splitlines():
        fields = line.split()
        if len(fields) > 2 and fields[1] == ".text":
            return int(fields[2], 16)
    raise SystemExit(f"{program} has no .text section")


def width_bytes(objdump, program, width):
    """The bytes of the functions of a width's namespace (width::) in the program, from the
    sizes nm -S gives its symbols."""
    nm = os.path.join(os.path.dirname(objdump),
                      os.path.basename(objdump).replace("objdump", "nm"))
    listing = subprocess.run([nm, "-S", "-C", program], capture_output=True, text=True,
                             check=True).stdout
    total = 0
    for line in listing.splitlines():
        fields = line.split(maxsplit=3)
        # A template's demangled name begins with its return type: "void avx512::...".
        if (len(fields) == 4 and fields[2] in "tTwW" and
                re.match(r"(\S+ )?" + width + "::", fields[3])):
            total += int(fields[1], 16)
    return total


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--n", type=int, default=416,
                        help="the query whose code --most-distinct holds (default 416)")
    parser.add_argument("--most-distinct", type=int,
                        help="fail when one query runs more distinct instructions than this")
    parser.add_argument("--most-text", type=int,
                        help="fail when the program's .text is larger than this, in bytes")
    parser.add_argument("--most-width-bytes", metavar="WIDTH=BYTES",
                        help="fail when the functions of the namespace WIDTH (avx512, ...) "
                             "take more bytes than this")
    parser.add_argument("--objdump", default="objdump",
                        help="the target's objdump; its nm is the one beside it")
    args = parser.parse_args()
    if args.most_distinct is None and args.most_text is None and not args.most_width_bytes:
        parser.error("give a limit: --most-distinct, --most-text or --most-width-bytes")
    if not 0 <= args.n <= 416:
        parser.error(f"--n {args.n}: from 0 to 416, where every pass runs to its end")

    failed = False
    if args.most_distinct is not None:
        distinct = distinct_instructions(args.program, args.n)
        print(f"code one query runs: {distinct:,} distinct instructions of {args.program} "
              f"executed at n = {args.n} and not at 0 (at most {args.most_distinct:,})")
        if distinct > args.most_distinct:
            print("  MORE distinct instructions than the processor's front end is meant to "
                  "hold")
            failed = True
    if args.most_text is not None:
        text = text_bytes(args.objdump, args.program)
        print(f".text of {args.program}: {text:,} bytes (at most {args.most_text:,})")
        if text > args.most_text:
            print("  a LARGER .text than allowed")
            failed = True
    if args.most_width_bytes:
        width, _, most = args.most_width_bytes.partition("=")
        size = width_bytes(args.objdump, args.program, width)
        print(f"{width}:: functions of {args.program}: {size:,} bytes (at most {int(most):,})")
        if size > int(most):
            print(f"  the {width} code is LARGER than allowed")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
