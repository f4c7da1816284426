#!/usr/bin/env bash
# Records the run profile that the release build is optimised with: builds
# an instrumented assembler in BUILD_DIR (default build-profile), assembles
# generated sources (the default, many labels, long comments) and the test
# inputs with and without a listing, and leaves the counts in
# BUILD_DIR/data, made afresh on each call so that they always match the
# sources. The runs' outputs go to a scratch directory that is removed.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-profile}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
data="$build/data"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVASM_PROFILE_GENERATE="$data" >/dev/null
cmake --build "$build" -j "$jobs" --target tavasm >/dev/null
rm -rf "$data"
mkdir -p "$data"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
sources=()
# Without python3 the profile comes from the test inputs alone.
if command -v python3 >/dev/null 2>&1; then
  python3 "$root/bench/gen.py" 30000 >"$scratch/default.asm"
  python3 "$root/bench/gen.py" 10000 labels >"$scratch/labels.asm"
  python3 "$root/bench/gen.py" 10000 comments >"$scratch/comments.asm"
  sources+=("$scratch"/default.asm "$scratch"/labels.asm "$scratch"/comments.asm)
fi
n=0
for input in "$root"/tests/cases/*/*/input.asm "$root"/examples/demo.asm; do
  n=$((n + 1))
  cp "$input" "$scratch/case$n.asm"
  sources+=("$scratch/case$n.asm")
done
for source in "${sources[@]}"; do
  # Test inputs that end in errors are part of the profile too: the status is not looked at.
  (cd "$scratch" && "$build/tavasm" "$source" -q --s >/dev/null 2>&1 || true)
  (cd "$scratch" && "$build/tavasm" "$source" -q -l -x >/dev/null 2>&1 || true)
done
