#!/usr/bin/env python3
"""The benchmark of make bench: interleaved runs, medians and ratios.

Generates the sources (bench/gen.py) in a work directory, then runs, round
after round and one after the other, the floor program and each assembler
case (each round starts one case further on), and prints for each the
median wall time, its ratio to its base and the peak resident memory.
Beside the ratio of the medians stands the paired ratio, the median of the
ratios within each round. The paired ratio judges the target: a slow
stretch of a shared machine that spans a round slows both cases of a pair
alike, where the medians of the two may come from different stretches.
After every assembler run the object file's sections are compared with the
bytes the generator expects, so a fast wrong run cannot pass. A second
table runs the default source at several sizes and gives the time per line
against the smallest.

With a second assembler (BASE, an earlier build), every case also runs with
it, interleaved in the same rounds, so that before and after are measured
under the same load; its rows carry the suffix " (base)".

The linker's cases run beside them in the same rounds, with tavlink from
the assembler's directory (or TAVLINK): the 1,000,000-line source cut into
20 modules (gen.py split) and merged by tavlink -r, against the assembler
on the single source, its object checked against the same expected bytes;
and a 6,000-line source in 20 modules linked by the built-in layout,
against the assembler on that source, its sections checked against those
of the single source's object linked alike. 6,000 lines is about the most
whose code fits the built-in 16 KB of ROM (15,000 lines need 34 KB). The
modules are assembled before the rounds, untimed.

Beside the wall time each row gives the processor time (user and system)
and its ratio: on a machine that others share, it moves less with their
load than the wall time does. Peak memory is taken from /usr/bin/time when
it is there: the resident maximum that the kernel reports to this script
for its own child includes the memory of this script at the fork.

usage: bench.py TAVASM FLOOR DIR [ROUNDS] [SIZES] [BASE]  (an empty ROUNDS or SIZES takes the default)
"""

import os
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TIME = "/usr/bin/time"
BIG = 1_000_000


def generate(dir_, name, lines, variant):
    path = os.path.join(dir_, name)
    expect = path + ".expect"
    if not (os.path.exists(path) and os.path.exists(expect)):
        with open(path, "w") as out:
            subprocess.run([sys.executable, os.path.join(HERE, "gen.py"), str(lines), variant, expect],
                           stdout=out, check=True)
    return name


def run_timed(argv, cwd):
    """Wall seconds, processor seconds and peak resident KiB of one run."""
    measured = os.path.exists(TIME)
    report = os.path.join(cwd, "time.txt")
    if measured:
        argv = [TIME, "-f", "%M", "-o", report] + argv
    start = time.perf_counter()
    p = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    cpu = usage.ru_utime + usage.ru_stime
    err = p.stderr.read().decode(errors="replace")
    p.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"bench: {' '.join(argv)} failed (status {code}): {err}")
    if measured:
        with open(report) as f:
            peak = int(f.read().split()[-1])
        os.remove(report)
        return wall, cpu, peak
    return wall, cpu, usage.ru_maxrss


def object_sections(path):
    """Name -> raw bytes of each initialized section of an object file."""
    data = open(path, "rb").read()
    nscns = struct.unpack_from("<H", data, 2)[0]
    opthdr = struct.unpack_from("<H", data, 16)[0]
    out = {}
    for i in range(nscns):
        h = 20 + opthdr + 40 * i
        name = data[h:h + 8].rstrip(b"\0").decode()
        size, scnptr = struct.unpack_from("<II", data, h + 16)
        flags = struct.unpack_from("<H", data, h + 36)[0]
        if flags & 0x80:  # uninitialized: no raw data
            continue
        out[name] = data[scnptr:scnptr + size] if scnptr else b""
    return out


def check_object(dir_, source, obj):
    expected = {}
    for line in open(os.path.join(dir_, source + ".expect")):
        name, hexbytes = line.split()
        expected[name] = bytes.fromhex(hexbytes) if hexbytes != "-" else b""
    got = object_sections(os.path.join(dir_, obj))
    if got != expected:
        for name in sorted(set(got) | set(expected)):
            if got.get(name) != expected.get(name):
                sys.exit(f"bench: {source}: section {name} differs from the expected bytes")
        sys.exit(f"bench: {source}: the sections differ from the expected ones")


SPLIT = 20
SMALL = 6_000


def split_modules(dir_, name, lines, tavasm):
    """The default source of `lines` lines as SPLIT modules in DIR/name,
    generated once and assembled on every bench run; their paths from DIR."""
    path = os.path.join(dir_, name)
    if not os.path.exists(os.path.join(path, "m00.asm")):
        subprocess.run([sys.executable, os.path.join(HERE, "gen.py"), str(lines), "split", str(SPLIT), path],
                       check=True)
    modules = sorted(f for f in os.listdir(path) if f.endswith(".asm"))
    for m in modules:
        subprocess.run([tavasm, "-q", "--s", m], cwd=path, check=True)
    return [os.path.join(name, m[:-4] + ".obj") for m in modules]


def check_same_sections(dir_, expected, got):
    """The initialized sections of two objects or executables are equal."""
    a = object_sections(os.path.join(dir_, expected))
    b = object_sections(os.path.join(dir_, got))
    if a != b:
        names = sorted(n for n in set(a) | set(b) if a.get(n) != b.get(n))
        sys.exit(f"bench: {got}: sections {' '.join(names)} differ from those of {expected}")


def median(values):
    v = sorted(values)
    return v[len(v) // 2]


def measure(dir_, cases, rounds):
    """Runs the cases (name, argv, check) in interleaved rounds, each round
    starting one case further on, so that no case always follows the same
    one; name -> (median wall seconds, median processor seconds, peak KiB,
    the wall seconds of each round). The check is none, a source whose
    object is checked against its expected bytes, or a function called
    after the run."""
    walls = {name: [] for name, _, _ in cases}
    cpus = {name: [] for name, _, _ in cases}
    peaks = {name: 0 for name, _, _ in cases}
    for r in range(rounds):
        shift = r % len(cases)
        for name, argv, source in cases[shift:] + cases[:shift]:
            wall, cpu, peak = run_timed(argv, dir_)
            walls[name].append(wall)
            cpus[name].append(cpu)
            peaks[name] = max(peaks[name], peak)
            if callable(source):
                source()
            elif source:
                check_object(dir_, source, source[:-4] + ".obj")
    return {name: (median(walls[name]), median(cpus[name]), peaks[name], walls[name]) for name in walls}


def paired_ratio(result, name, to):
    """The median over the rounds of the case's wall time over its base's in
    the same round: a slow stretch of the machine that spans a round slows
    both alike and cancels out."""
    return median([a / b for a, b in zip(result[name][3], result[to][3])])


def main():
    tavasm, floor, dir_ = sys.argv[1], sys.argv[2], sys.argv[3]
    # An empty argument takes the default, as an unset variable does in run.sh.
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 and sys.argv[4] else 15
    sizes_text = sys.argv[5] if len(sys.argv) > 5 and sys.argv[5] else "100000,1000000,4000000"
    sizes = [int(x) for x in sizes_text.split(",")]
    base = sys.argv[6] if len(sys.argv) > 6 and sys.argv[6] else None
    os.makedirs(dir_, exist_ok=True)
    default = generate(dir_, "bench.asm", BIG, "default")
    labels = generate(dir_, "labels.asm", BIG, "labels")
    comments = generate(dir_, "comments.asm", BIG, "comments")
    programs = [("", tavasm)] + ([(" (base)", base)] if base else [])

    def asm(program, source, *extra):
        return [program, "-q", "--s", source, source[:-4] + ".obj"] + list(extra)

    # name, source, extra options, base name, target ratio
    rows = [
        ("tavasm -q --s", default, [], "floor", 5.0),
        ("with -l", default, ["-l"], "tavasm -q --s", 1.5),
        ("211,000 labels", labels, [], "tavasm -q --s", 1.15),
        ("long comments", comments, [], "tavasm -q --s", 1.3),
    ]
    cases = [("floor", [floor, default], None)]
    for suffix, program in programs:
        cases += [(name + suffix, asm(program, source, *extra), source) for name, source, extra, _, _ in rows]
    # name, argv, check, base name, target ratio
    link_rows = []
    tavlink = os.environ.get("TAVLINK") or os.path.join(os.path.dirname(os.path.abspath(tavasm)), "tavlink")
    if os.access(tavlink, os.X_OK):
        big = split_modules(dir_, "split", BIG, tavasm)
        small = generate(dir_, "small.asm", SMALL, "default")
        small_modules = split_modules(dir_, "small_split", SMALL, tavasm)
        subprocess.run(asm(tavasm, small), cwd=dir_, check=True)
        subprocess.run([tavlink, "small.obj", "-o", "small_single.out"], cwd=dir_, check=True)
        small_name = f"tavasm, {SMALL:,} lines"
        link_rows = [
            (small_name, asm(tavasm, small), small, None, None),
            (f"tavlink -r, {len(big)} modules", [tavlink, "-r", *big, "-o", "split.obj"],
             lambda: check_object(dir_, default, "split.obj"), "tavasm -q --s", 0.5),
            (f"tavlink, {SMALL:,} in {len(small_modules)}", [tavlink, *small_modules, "-o", "small.out"],
             lambda: check_same_sections(dir_, "small_single.out", "small.out"), small_name, 0.5),
        ]
        cases += [(name, argv, check) for name, argv, check, _, _ in link_rows]
    else:
        print(f"bench: no linker at {tavlink}; its cases are left out")
    result = measure(dir_, cases, rounds)

    print(f"1,000,000 lines, {rounds} interleaved rounds, medians; every object checked against the expected bytes")
    print(f"{'case':<23} {'median s':>9} {'ratio':>7} {'paired':>7} {'to':<21} {'target':>7} {'holds':>6} "
          f"{'cpu s':>7} {'ratio':>6} {'peak MiB':>9}")
    wall, cpu, peak, _ = result["floor"]
    print(f"{'floor':<23} {wall:9.3f} {'':>7} {'':>7} {'':<21} {'':>7} {'':>6} {cpu:7.3f} {'':>6} "
          f"{peak / 1024:9.1f}")
    for suffix, _ in programs:
        for name, _, _, to, target in rows:
            wall, cpu, peak, _ = result[name + suffix]
            to_name = to if to == "floor" else to + suffix
            ratio = wall / result[to_name][0]
            paired = paired_ratio(result, name + suffix, to_name)
            cpu_ratio = cpu / result[to_name][1]
            holds = "yes" if paired <= target else "NO"
            print(f"{name + suffix:<23} {wall:9.3f} {ratio:7.2f} {paired:7.2f} {to_name:<21} {target:6.2f}x "
                  f"{holds:>6} {cpu:7.3f} {cpu_ratio:6.2f} {peak / 1024:9.1f}")
    for name, _, _, to, target in link_rows:
        wall, cpu, peak, _ = result[name]
        if to is None:
            print(f"{name:<23} {wall:9.3f} {'':>7} {'':>7} {'':<21} {'':>7} {'':>6} {cpu:7.3f} {'':>6} "
                  f"{peak / 1024:9.1f}")
            continue
        ratio = wall / result[to][0]
        paired = paired_ratio(result, name, to)
        holds = "yes" if paired <= target else "NO"
        print(f"{name:<23} {wall:9.3f} {ratio:7.2f} {paired:7.2f} {to:<21} {target:6.2f}x {holds:>6} {cpu:7.3f} "
              f"{cpu / result[to][1]:6.2f} {peak / 1024:9.1f}")
    limit = 48
    for suffix, _ in programs:
        peak = result["tavasm -q --s" + suffix][2] / 1024
        print(f"peak memory of tavasm -q --s{suffix}: {peak:.1f} MiB (target under {limit} MiB: "
              f"{'yes' if peak < limit else 'NO'})")
    if base:
        for name, _, _, _, _ in rows:
            print(f"{name}: {result[name][0] / result[name + ' (base)'][0]:.2f} of the base's time, "
                  f"{paired_ratio(result, name, name + ' (base)'):.2f} paired "
                  f"({result[name][1] / result[name + ' (base)'][1]:.2f} of its processor time)")

    print()
    print("scaling: tavasm -q --s on the default source; per-line time against the smallest size")
    scale = [(lines, default if lines == BIG else generate(dir_, f"bench{lines}.asm", lines, "default"))
             for lines in sizes]
    cases = [(f"{lines}{suffix}", asm(program, source), source) for suffix, program in programs
             for lines, source in scale]
    result = measure(dir_, cases, rounds)
    print(f"{'lines':>16} {'median s':>9} {'us/line':>8} {'ratio':>6} {'cpu s':>7} {'us/line':>8} {'ratio':>6} "
          f"{'peak MiB':>9} {'KiB/1000 lines':>15}")
    for suffix, _ in programs:
        first_wall, first_cpu = (t / sizes[0] for t in result[f"{sizes[0]}{suffix}"][:2])
        worst = worst_cpu = 0
        for lines in sizes:
            wall, cpu, peak, _ = result[f"{lines}{suffix}"]
            ratio, cpu_ratio = wall / lines / first_wall, cpu / lines / first_cpu
            worst, worst_cpu = max(worst, ratio), max(worst_cpu, cpu_ratio)
            print(f"{str(lines) + suffix:>16} {wall:9.3f} {wall / lines * 1e6:8.3f} {ratio:6.2f} {cpu:7.3f} "
                  f"{cpu / lines * 1e6:8.3f} {cpu_ratio:6.2f} {peak / 1024:9.1f} {peak / (lines / 1000):15.1f}")
        print(f"largest per-line ratio{suffix}: wall {worst:.2f}, processor {worst_cpu:.2f} "
              f"(target within 1.20: {'yes' if worst <= 1.2 else 'NO'})")


if __name__ == "__main__":
    main()
