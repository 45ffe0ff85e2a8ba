#!/usr/bin/env bash
# Peak resident memory of the program on inputs that could make a careless reader grow:
# one 64 MiB token of digits, one 64 MiB token of other bytes, and 200,000 mixed queries.
# Each must stay under 8 MiB. Uses GNU time (Debian package "time").
#
#     bash bench/memory.sh [build/integer-splitting]
set -euo pipefail

program=${1:-build/integer-splitting}
limit_kib=$((8 * 1024))
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

head -c $((64 * 1024 * 1024)) /dev/zero | tr '\0' '7' >"$scratch/digits"
head -c $((64 * 1024 * 1024)) /dev/zero | tr '\0' 'x' >"$scratch/letters"
awk 'BEGIN {
    split("5 416 417 -3 abc 12abc 0 +7 999999999999 1000 -2147483648 x10", q, " ")
    for (i = 0; i < 200000; i++) print q[i % 12 + 1]
    print "-1"
}' >"$scratch/queries"

status=0
for input in digits letters queries; do
    /usr/bin/time -f %M -o "$scratch/peak" "$program" <"$scratch/$input" >/dev/null 2>&1
    peak=$(tail -n 1 "$scratch/peak")
    verdict=ok
    if [ "$peak" -ge "$limit_kib" ]; then
        verdict="OVER THE LIMIT"
        status=1
    fi
    printf '%-8s peak resident %6d KiB (limit %d KiB)  %s\n' "$input" "$peak" "$limit_kib" "$verdict"
done
exit $status
