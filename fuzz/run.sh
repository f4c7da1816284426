#!/usr/bin/env bash
# Runs each fuzz target for SECONDS seconds, all at once, in a scratch
# directory outside git: seeds and dictionary from fuzz/prepare.py, findings
# as artifacts there. Fails when any target reports a crash, hang, leak,
# out-of-memory or sanitizer error. Usage: run.sh BUILD_DIR SCRATCH SECONDS
set -uo pipefail
build=$1 scratch=$2 seconds=$3
targets="source structured mlib object dump"
rm -rf "$scratch"
python3 "$(dirname "$0")/prepare.py" "$scratch" || exit 1
pids=()
for t in $targets; do
  "$build/fuzz_$t" "$scratch/corpus_$t" -dict="$scratch/tavasm.dict" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$scratch/finding_$t-" \
    >"$scratch/log_$t" 2>&1 &
  pids+=($!)
done
status=0
i=0
for t in $targets; do
  if wait "${pids[$i]}"; then result=ok; else result=FAILED; status=1; fi
  stats=$(grep -E '^#[0-9]+.*(DONE|cov:)' "$scratch/log_$t" | tail -1)
  echo "fuzz_$t: $result  $stats"
  if [ $result = FAILED ]; then
    grep -E 'ERROR|SUMMARY|Test unit written' "$scratch/log_$t" | head -5
    echo "  (full log: $scratch/log_$t)"
  fi
  i=$((i + 1))
done
exit $status
