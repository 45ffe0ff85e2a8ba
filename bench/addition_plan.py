#!/usr/bin/env python3
"""The vector additions the counter's plan makes for one n: a model of vector_passes.h.

It walks the passes fill_rows makes, i = 2 up to n/2 and then the sweep, chooses for each i
the kind of pass vector_pass chooses, and counts the additions of W lanes that kind of pass
makes, from what it promises: which terms each sum it makes takes, and which of them start a
sum rather than go into one. None of it is read off the machine's count; count_additions.py
sets the machine's count against it, and the two must be equal.

    python3 bench/addition_plan.py [--n 416] [--lanes 8] [--most-sums 8]

Every term of an entry but its first is one addition of a window into a sum, whatever the
order; so a pass makes its entries' own additions plus those of lanes past n and below i,
plus the additions that put together the sums it kept apart. The model holds for n up to
416: from 417 up a pass stops when the sum for n wraps.
"""

import argparse
import sys

# The thresholds, as the block of thresholds at the head of vector_passes.h sets them (where
# the kinds of pass take over and how far their code is unrolled). A change there is made
# here too, or the counts differ.
ROW_SIZE = 1000  # row_size in generationgFunction.cpp


def fewest_column_outputs(W):
    return 3 if W == 8 else 1


def columns_from(W):
    return W if W > 4 else 4


def most_column_outputs(most_sums):
    return 2 * most_sums - 3


def long_columns_from(D):
    return ROW_SIZE if D == 1 else 6 if D == 2 else 5


FEWEST_BLOCKS_A_CHAIN = 4
MOST_WINDOWS_UNROLLED = 16


def most_straight_terms(W):
    return 8 if W == 8 else 1


def blocks_a_group(D, most_sums):
    return min(most_sums, MOST_WINDOWS_UNROLLED // D)


def trailing_zeros(x):
    return (x & -x).bit_length() - 1


# The choice of pass, as vector_pass makes it for n and i: the kind's name and its D (the
# distance of the chains of blocks), or None.
def kind_of_pass(n, i, W, most_sums):
    D = W >> min(trailing_zeros(i), trailing_zeros(W))
    blocks = n // W - i // W
    if n // i < fewest_column_outputs(W):
        return "single blocks", None
    if i >= columns_from(W) and (
            n // i <= most_column_outputs(most_sums) or i >= long_columns_from(D)):
        return "columns", None
    if (FEWEST_BLOCKS_A_CHAIN - 1) * D * i > blocks * W:
        return "single blocks", None
    if D == 1:
        return "chains of blocks", 1
    if D == 2 or W == 2:
        return "chains of blocks", 2
    if D == 4 or W == 4:
        return "chains of blocks", 4
    return "chains of blocks", 8


def terms_of_block(m0, i, W):
    """The terms of the block at m0 (lanes m0..m0 + W - 1): windows m0 - k*i, k from 0 to
    the last with a lane at or above entry 0."""
    return (m0 + W - 1) // i + 1


# A group of R blocks L = D*i apart, its top block of `terms` terms: block r has terms - r*D
# terms, its first window loaded as its sum and each other added, one addition each. A group
# of fewer than 4 blocks keeps two sums a block, put together by one addition more a block.
def group_additions(R, D, terms):
    own = sum(terms - r * D - 1 for r in range(R))
    return own + (R if R < 4 else 0)


# The pass by single blocks: every block from the one holding n down to the one holding i.
# A block of more terms than the straight code takes is a group of one block (two sums,
# so one addition more than its terms less one); the others are straight code, one addition
# for each term but the first.
def single_blocks(n, i, W):
    total = 0
    for m0 in range(n // W * W, i // W * W - 1, -W):
        terms = terms_of_block(m0, i, W)
        if terms > most_straight_terms(W):
            total += group_additions(1, 1, terms)
        else:
            total += terms - 1
    return total


# The pass by chains of blocks: L/W chains L apart, from the top block down to the one that
# holds i; each chain in groups of blocks_a_group(D) blocks, its last blocks in groups of
# half as many, a quarter, ..., one (the binary digits of what is left).
def chains_of_blocks(n, i, W, most_sums, D):
    R = blocks_a_group(D, most_sums)
    top, lowest, L = n // W * W, i // W * W, D * i
    total = 0
    m0 = top
    while m0 > top - L and m0 >= lowest:
        blocks, terms = (m0 - lowest) // L + 1, terms_of_block(m0, i, W)
        size = R
        while blocks > 0:
            while size > blocks:
                size //= 2
            total += group_additions(size, D, terms)
            blocks -= size
            terms -= size * D
        m0 -= W
    return total


# A column of J outputs: output j (entry rho + j*i, W lanes) has the windows j, j - 1, ...,
# 0, the first loaded as its sum: j additions, J(J + 1)/2 in the column, however it is cut
# into a short column and sets of outputs.
def column(J):
    return J * (J + 1) // 2


# The pass by columns: the columns at rho = 0, W, ... below i (J = n/i outputs up to where
# the residues reach n - (n/i)*i, one fewer above) and, where W does not divide i, the
# column at i - W.
def columns(n, i, W):
    outputs, whole = n // i, i // W * W
    all_outputs = min(whole, (n - outputs * i) // W * W + W)
    made = -(-all_outputs // W) * column(outputs)
    if whole > all_outputs:
        made += -(-(whole - all_outputs) // W) * column(outputs - 1)
    if whole < i:
        made += column((n - i + W) // i)
    return made


# The sweep of the part sizes from h = n/2 + 1 up: block m0 (from h/W*W up to the block of
# n) is from[m0] plus one window for each s from m0 - h down to 1 - W: m0 - h + W additions,
# whether it is swept alone or with others beside it.
def sweep(n, h, W):
    return sum(m0 - h + W for m0 in range(h // W * W, n // W * W + 1, W))


def additions_by_kind(n, W, most_sums):
    """{kind of pass: the vector additions of W lanes it makes} for one query of n."""
    if not 0 <= n <= 416:
        raise ValueError(f"n = {n}: the plan is modelled for n from 0 to 416, where no pass "
                         "stops on a wrap")
    made = {}
    h = n // 2 + 1
    for i in range(2, h):
        kind, D = kind_of_pass(n, i, W, most_sums)
        if kind == "columns":
            count = columns(n, i, W)
        elif kind == "single blocks":
            count = single_blocks(n, i, W)
        else:
            count = chains_of_blocks(n, i, W, most_sums, D)
            kind = f"chains of blocks, D = {D}"
        made[kind] = made.get(kind, 0) + count
    if n >= 2:
        made["sweep"] = sweep(n, h, W)
    return made


def vector_additions(n, W, most_sums):
    """The vector additions of W lanes the plan makes for one query of n."""
    return sum(additions_by_kind(n, W, most_sums).values())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--n", type=int, nargs="+", default=[416])
    parser.add_argument("--lanes", type=int, choices=[2, 4, 8], nargs="+", default=[8, 4, 2])
    parser.add_argument("--most-sums", type=int, choices=[4, 8], default=8,
                        help="most_sums: 8 on x86-64 and AArch64, 4 in 32-bit x86")
    args = parser.parse_args()
    for n in args.n:
        for W in args.lanes:
            made = additions_by_kind(n, W, args.most_sums)
            print(f"n = {n}, {W} lanes, most_sums {args.most_sums}: "
                  f"{sum(made.values()):,} vector additions "
                  f"({W * sum(made.values()):,} lanes)")
            for kind, count in sorted(made.items()):
                print(f"    {kind:<30} {count:,}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
