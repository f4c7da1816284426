#!/usr/bin/env bash
# Runs every fuzz target of BUILD_DIR (its fuzz_* programs) at once, each on a
# fresh seed corpus made by fuzz/prepare.py in SCRATCH, a directory outside
# git that also receives the logs and any finding. Fails when a target
# reports a crash, hang, leak, out-of-memory or sanitizer error.
#
#   run.sh BUILD_DIR SCRATCH SECONDS    random run of SECONDS per target
#   run.sh BUILD_DIR SCRATCH SECONDS RUNS
#                                       fixed seed and at most RUNS inputs per
#                                       target, stopped after SECONDS: the same
#                                       inputs every time on the same build,
#                                       so a pass cannot turn into a failure
#                                       by chance (what CI runs)
set -uo pipefail
build=$1 scratch=$2 seconds=$3 runs=${4:-}
targets=()
for program in "$build"/fuzz_*; do
  [ -x "$program" ] && targets+=("${program##*/fuzz_}")
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no fuzz_* programs in $build" >&2; exit 1; }
rm -rf "$scratch"
python3 "$(dirname "$0")/prepare.py" "$scratch" || exit 1
fixed=()
[ -n "$runs" ] && fixed=(-seed=1 -runs="$runs")
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$scratch/corpus_$t"
  # A target with a dictionary of its own (the linker script's) takes it.
  dict="$scratch/tavasm.dict"
  [ -f "$scratch/dict_$t" ] && dict="$scratch/dict_$t"
  "$build/fuzz_$t" "$scratch/corpus_$t" -dict="$dict" -max_total_time="$seconds" "${fixed[@]}" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$scratch/finding_$t-" \
    >"$scratch/log_$t" 2>&1 &
  pids+=($!)
done
status=0
i=0
for t in "${targets[@]}"; do
  if wait "${pids[$i]}"; then result=ok; else result=FAILED; status=1; fi
  stats=$(grep -E '^#[0-9]+.*(DONE|cov:)' "$scratch/log_$t" | tail -1)
  echo "fuzz_$t: $result  $stats"
  if [ $result = FAILED ]; then
    grep -E 'ERROR|SUMMARY|Test unit written' "$scratch/log_$t" | head -5
    echo "  (full log: $scratch/log_$t)"
    # The finding itself, so that a log alone is enough to reproduce it.
    for finding in "$scratch"/finding_"$t"-*; do
      [ -f "$finding" ] || continue
      echo "  $finding ($(wc -c <"$finding") bytes), first 1024 in base64:"
      head -c 1024 "$finding" | base64 | sed 's/^/    /'
    done
  fi
  i=$((i + 1))
done
exit $status
