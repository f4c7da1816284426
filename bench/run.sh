#!/usr/bin/env bash
# make bench: the floor program and the assembler on generated sources of a
# million lines (default, many labels, long comments; with and without a
# listing), interleaved rounds, then a scaling table (bench/bench.py).
# Environment: TAVASM and FLOOR (the programs, default in build/), BENCH_DIR
# (where the sources and outputs go, default bench/out; sources are kept for
# the next run), ROUNDS (default 15), SIZES (lines of the scaling table,
# default 100000,1000000,4000000), BASE (an earlier build of the assembler
# to run beside it in the same rounds, for a before and after). The defaults
# of ROUNDS and SIZES are bench.py's.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
tavasm="${TAVASM:-$root/build/tavasm}"
floor="${FLOOR:-$root/build/tavasm_floor}"
for program in "$tavasm" "$floor"; do
  [ -x "$program" ] || { echo "bench: no program at $program (run make first)" >&2; exit 1; }
done
exec python3 "$root/bench/bench.py" "$tavasm" "$floor" "${BENCH_DIR:-$root/bench/out}" "${ROUNDS:-}" \
  "${SIZES:-}" "${BASE:-}"
