#!/usr/bin/env bash
# make bench: the floor program and the assembler on generated sources of a
# million lines (default, many labels, long comments; with and without a
# listing), interleaved rounds, then a scaling table (bench/bench.py).
# Environment: TAVASM and FLOOR (the programs, default in build/), BENCH_DIR
# (where the sources and outputs go, default bench/out; sources are kept for
# the next run), ROUNDS (default 15), SIZES (lines of the scaling table,
# default 100000,1000000,4000000), BASE (an earlier build of the assembler
# to run beside it in the same rounds, for a before and after). The defaults
# of ROUNDS and SIZES are bench.py's. Then the simulator's bench
# (bench/sim_bench.py): TAVSIM and SIM_FLOOR, default in build/, on the
# register loop and the mixed program, in BENCH_DIR/sim. SIM_ONLY=1 runs
# that part alone.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
tavasm="${TAVASM:-$root/build/tavasm}"
floor="${FLOOR:-$root/build/tavasm_floor}"
tavsim="${TAVSIM:-$root/build/tavsim}"
sim_floor="${SIM_FLOOR:-$root/build/tavsim_floor}"
for program in "$tavasm" "$floor" "$tavsim" "$sim_floor"; do
  [ -x "$program" ] || { echo "bench: no program at $program (run make first)" >&2; exit 1; }
done
out="${BENCH_DIR:-$root/bench/out}"
if [ "${SIM_ONLY:-0}" != 1 ]; then
  python3 "$root/bench/bench.py" "$tavasm" "$floor" "$out" "${ROUNDS:-}" "${SIZES:-}" "${BASE:-}"
fi
exec python3 "$root/bench/sim_bench.py" "$tavasm" "$tavsim" "$sim_floor" "$out/sim" "${ROUNDS:-}"
