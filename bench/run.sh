#!/usr/bin/env bash
# Assembles a generated source of a million lines, without and with a
# listing, and reports wall time, lines per second and peak memory.
# Environment: TAVASM (the program, default build/tavasm), LINES (default
# 1000000), BENCH_DIR (where the source and outputs go; default a temporary
# directory that is removed afterwards).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
tavasm="${TAVASM:-$root/build/tavasm}"
lines="${LINES:-1000000}"
[ -x "$tavasm" ] || { echo "bench: no program at $tavasm (run make first)" >&2; exit 1; }

if [ -n "${BENCH_DIR:-}" ]; then
  dir="$BENCH_DIR"
  mkdir -p "$dir"
else
  dir="$(mktemp -d)"
  trap 'rm -rf "$dir"' EXIT
fi

python3 "$root/bench/gen.py" "$lines" > "$dir/bench.asm"
count=$(wc -l < "$dir/bench.asm")
echo "source: $count lines, $(du -h "$dir/bench.asm" | cut -f1)"

# run LABEL ARGS...: assembles in $dir and prints one result line.
run() {
  local label="$1"
  shift
  local status=0 wall rss
  if [ -x /usr/bin/time ]; then
    (cd "$dir" && /usr/bin/time -v -o time.txt "$tavasm" -q "$@") || status=$?
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$dir/time.txt" |
      awk -F: '{ s = 0; for (i = 1; i <= NF; ++i) s = s * 60 + $i; print s }')
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$dir/time.txt")
  else
    local start end
    start=$(date +%s.%N)
    (cd "$dir" && "$tavasm" -q "$@") || status=$?
    end=$(date +%s.%N)
    wall=$(echo "$end - $start" | bc)
    rss=$(awk '/VmHWM/ {print $2}' /proc/self/status)  # this shell's, as a bound only
  fi
  [ "$status" -eq 0 ] || { echo "bench: $label: the assembly failed (status $status)" >&2; exit 1; }
  awk -v label="$label" -v wall="$wall" -v n="$count" -v rss="$rss" 'BEGIN {
    printf "%-16s wall %7.2f s   %10.0f lines/s   peak memory %7.1f MB\n", label, wall, n / wall, rss / 1024 }'
}

run "no listing" bench.asm bench.obj
run "with listing" bench.asm bench.obj bench.lst
echo "object file: $(du -h "$dir/bench.obj" | cut -f1), listing: $(du -h "$dir/bench.lst" | cut -f1)"
