#!/usr/bin/env bash
# Resource bounds: assembles generated sources at two sizes, N and 4N, for
# each dimension a source can grow in (symbols, lines, sections, macro
# expansions, nested loops, long lines, relocations, cross-reference
# references) and prints wall time and peak memory for both with their
# ratios. Linear work shows a time ratio near 4; a ratio near 16 is
# quadratic. Peak memory should stay near constant or grow at most linearly.
# Also runs one source that asks for unbounded work and shows that it ends.
# Environment: TAVASM (the program, default build/tavasm), BENCH_DIR (where
# sources and outputs go; default a temporary directory removed afterwards),
# ONLY (run only the dimension with this name).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
tavasm="${TAVASM:-$root/build/tavasm}"
[ -x "$tavasm" ] || { echo "bounds: no program at $tavasm (run make first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "bounds: needs /usr/bin/time for peak memory" >&2; exit 1; }

if [ -n "${BENCH_DIR:-}" ]; then
  dir="$BENCH_DIR"
  mkdir -p "$dir"
else
  dir="$(mktemp -d)"
  trap 'rm -rf "$dir"' EXIT
fi

# gen KIND N: writes a source of size N of the given kind to stdout.
gen() {
  if [ "$1" = lines ] || [ "$1" = listing ]; then python3 "$root/bench/gen.py" "$2"; return; fi
  python3 - "$1" "$2" <<'EOF'
import sys
kind, n = sys.argv[1], int(sys.argv[2])
out = sys.stdout.write
if kind == "symbols":          # n labels and n .set symbols, all used once
    for i in range(n // 2):
        out(f"L{i}: .word S{i}\nS{i} .set {i & 0x7fff}\n")
elif kind == "sections":       # n named sections, entered 100,000 times in all
    for r in range(100000 // n):
        for i in range(n):
            out(f" .sect \"s{i}\"\nA{r}_{i}: .word {i},{r},A{r}_{i}\n")
elif kind == "macros":         # n expansions of a three-line macro with a local label
    out("M .macro a,b\nL? .word a\n .byte b\n .endm\n")
    for i in range(n):
        out(f" M {i},{i & 0x7f}\n")
elif kind == "loops":          # three nested loops, n times 32 times 1024
    out(f" .eval 0,CNT\n .loop {n}\n .loop 32\n .loop 1024\n .eval (CNT+1)&255,CNT\n .endloop\n .endloop\n .endloop\n .word CNT\n")
elif kind == "longlines":      # n bytes of 190-character lines (the reader keeps 200)
    line = " .word 1,2,3,4,5,6,7,8 ; " + "x" * 165 + "\n"
    count = n // len(line)
    for i in range(count):
        out(line)
elif kind == "overlong":       # n bytes of 2000-character lines, cut by the reader
    line = " .word 1 ; " + "y" * 1990 + "\n"
    for i in range(n // len(line)):
        out(line)
elif kind == "relocs":         # n relocations against externals, 6000 a section
    out(" .ref " + ",".join(f"E{i}" for i in range(16)) + "\n")
    for i in range(n):
        if i % 6000 == 0:
            out(f" .sect \"r{i // 6000}\"\n")
        out(f" .word E{i % 16}\n")
elif kind == "xrefsyms":       # n symbols, each defined and referenced twice, listed with -x
    for i in range(n):
        out(f"Y{i} .set {i & 0x7fff}\n .word Y{i},Y{i}\n")
elif kind == "xref":           # n references to 100 symbols, listed with -x
    for i in range(100):
        out(f"X{i} .set {i}\n")
    for i in range(n):
        out(f" .word X{i % 100}\n")
elif kind == "substs":         # n substitution symbols, each assigned and used
    for i in range(n):
        out(f" .asg \"{i & 0x7fff}\",T{i}\n .word T{i}\n")
elif kind == "undefined":      # n names referenced and never defined
    for i in range(n):
        out(f" .word U{i}\n")
elif kind == "globals":        # n global labels of long names (string table), in 16 sections
    for i in range(n):
        if i % 4000 == 0:
            out(f" .sect \"g{i // 4000}\"\n")
        out(f" .global GLOBAL_LABEL_{i}\nGLOBAL_LABEL_{i}: .word 1\n")
elif kind == "locals":         # n local labels in blocks of 10, with jumps back
    for i in range(n):
        if i % 10 == 0:
            out(f" .sect \"c{i // 6000}\"\n" if i % 6000 == 0 else " .newblock\n")
        out(f"${i % 10}: jmp ${i % 10}\n")
elif kind == "macrodefs":      # n macros defined, each called once
    for i in range(n):
        out(f"MAC{i} .macro x\n .word x\n .endm\n MAC{i} {i & 0x7fff}\n")
elif kind == "debugsyms":      # n debugging symbols of static variables
    for i in range(n):
        out(f" .sym v{i},{i & 0x7fff},4,3\n")
elif kind == "growth":         # n lines whose substitution grows them to 200 characters
    out(" .asg \"1+1+1+1+1+1+1+1+1+1\",TEN\n .asg \"TEN+TEN+TEN+TEN\",FORTY\n")
    for i in range(n):
        out(" .word FORTY+FORTY+FORTY+FORTY\n")
elif kind == "unbounded":      # a macro that calls itself through a loop
    out("R .macro\n .loop 1000\n R\n .endloop\n .endm\n R\n")
EOF
}

# measure LABEL FILE ARGS...: assembles FILE and sets wall and rss.
measure() {
  local file="$1"
  shift
  local status=0
  (cd "$dir" && /usr/bin/time -v -o time.txt "$tavasm" -q "$file" out.obj "$@" >/dev/null 2>&1) || status=$?
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$dir/time.txt" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; ++i) s = s * 60 + $i; print s }')
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$dir/time.txt")
  code=$status
}

# dimension NAME N ARGS...: measures sizes N and 4N and prints one row.
dimension() {
  local name="$1" n="$2"
  shift 2
  [ -z "${ONLY:-}" ] || [ "$ONLY" = "$name" ] || return 0
  gen "$name" "$n" > "$dir/$name.1.asm"
  gen "$name" $((4 * n)) > "$dir/$name.4.asm"
  measure "$name.1.asm" "$@"
  local w1=$wall r1=$rss c1=$code
  measure "$name.4.asm" "$@"
  local w4=$wall r4=$rss c4=$code
  awk -v name="$name" -v n="$n" -v w1="$w1" -v w4="$w4" -v r1="$r1" -v r4="$r4" -v c1="$c1" -v c4="$c4" 'BEGIN {
    printf "%-10s %9d %9d  %7.2f s %7.2f s  x%5.1f  %7.1f MB %7.1f MB  x%4.1f  status %d/%d\n",
      name, n, 4 * n, w1, w4, (w1 > 0.005 ? w4 / w1 : 0), r1 / 1024, r4 / 1024, r4 / r1, c1, c4 }'
}

printf "%-10s %9s %9s  %9s %9s  %6s  %10s %10s  %5s\n" dimension N 4N "time N" "time 4N" ratio "mem N" "mem 4N" ratio
dimension symbols 50000
dimension lines 250000
dimension listing 250000 out.lst
dimension sections 63
dimension macros 20000
dimension loops 4
dimension longlines 15000000
dimension overlong 15000000
dimension relocs 25000
dimension xref 50000 out.lst -x
dimension xrefsyms 20000 out.lst -x
dimension substs 25000
dimension undefined 25000
dimension globals 750
dimension locals 50000
dimension macrodefs 5000
dimension debugsyms 8000
dimension growth 25000

if [ -z "${ONLY:-}" ] || [ "$ONLY" = unbounded ]; then
  gen unbounded 0 > "$dir/unbounded.asm"
  measure unbounded.asm
  echo "unbounded: a macro calling itself through a loop ends in $wall s, peak $((rss / 1024)) MB, status $code"
fi
