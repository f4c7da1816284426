#!/usr/bin/env python3
"""The benchmark of make bench: interleaved runs, medians and ratios.

Generates the sources (bench/gen.py) in a work directory, then runs, round
after round and one after the other, the floor program and each assembler
case, and prints for each the median wall time, its ratio to its base and
the peak resident memory. After every assembler run the object file's
sections are compared with the bytes the generator expects, so a fast wrong
run cannot pass. A second table runs the default source at several sizes
and gives the time per line against the smallest.

usage: bench.py TAVASM FLOOR DIR [ROUNDS] [SIZES]
"""

import os
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def generate(dir_, name, lines, variant):
    path = os.path.join(dir_, name)
    expect = path + ".expect"
    if not (os.path.exists(path) and os.path.exists(expect)):
        with open(path, "w") as out:
            subprocess.run([sys.executable, os.path.join(HERE, "gen.py"), str(lines), variant, expect],
                           stdout=out, check=True)
    return name


def run_timed(argv, cwd):
    """Wall seconds and peak resident KiB of one run (wait4's rusage)."""
    start = time.perf_counter()
    p = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    err = p.stderr.read().decode(errors="replace")
    p.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"bench: {' '.join(argv)} failed (status {code}): {err}")
    return wall, usage.ru_maxrss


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
    return True


def median(values):
    v = sorted(values)
    return v[len(v) // 2]


def main():
    tavasm, floor, dir_ = sys.argv[1], sys.argv[2], sys.argv[3]
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    sizes = [int(x) for x in (sys.argv[5] if len(sys.argv) > 5 else "100000,1000000,4000000").split(",")]
    os.makedirs(dir_, exist_ok=True)
    big = 1_000_000
    default = generate(dir_, "bench.asm", big, "default")
    labels = generate(dir_, "labels.asm", big, "labels")
    comments = generate(dir_, "comments.asm", big, "comments")

    def asm(source, *extra):
        return [tavasm, "-q", "--s", source, source[:-4] + ".obj"] + list(extra)

    # name, command, source checked (or None), base name, target ratio
    cases = [
        ("floor", [floor, default], None, None, None),
        ("tavasm -q --s", asm(default), default, "floor", 5.0),
        ("with -l", asm(default, "-l"), default, "tavasm -q --s", 1.5),
        ("211,000 labels", asm(labels), labels, "tavasm -q --s", 1.15),
        ("long comments", asm(comments), comments, "tavasm -q --s", 1.3),
    ]
    times = {c[0]: [] for c in cases}
    rss = {c[0]: 0 for c in cases}
    for _ in range(rounds):
        for name, argv, source, _, _ in cases:
            wall, peak = run_timed(argv, dir_)
            times[name].append(wall)
            rss[name] = max(rss[name], peak)
            if source:
                check_object(dir_, source, source[:-4] + ".obj")
    print(f"1,000,000 lines, {rounds} interleaved rounds, medians; every object checked against the expected bytes")
    print(f"{'case':<16} {'median s':>9} {'ratio':>7} {'to':<14} {'target':>7} {'holds':>6} {'peak MiB':>9}")
    med = {name: median(t) for name, t in times.items()}
    for name, _, _, base, target in cases:
        ratio = med[name] / med[base] if base else None
        holds = "" if target is None else ("yes" if ratio <= target else "NO")
        print(f"{name:<16} {med[name]:9.3f} {'' if ratio is None else f'{ratio:7.2f}':>7} {base or '':<14} "
              f"{'' if target is None else f'{target:.2f}x':>7} {holds:>6} {rss[name] / 1024:9.1f}")
    limit = 48
    print(f"peak memory of tavasm -q --s: {rss['tavasm -q --s'] / 1024:.1f} MiB "
          f"(target under {limit} MiB: {'yes' if rss['tavasm -q --s'] / 1024 < limit else 'NO'})")

    print()
    print("scaling: tavasm -q --s on the default source; per-line time against the smallest size")
    scale = []
    for lines in sizes:
        source = default if lines == big else generate(dir_, f"bench{lines}.asm", lines, "default")
        scale.append((lines, source))
    per = {lines: [] for lines, _ in scale}
    peaks = {lines: 0 for lines, _ in scale}
    for _ in range(rounds):
        for lines, source in scale:
            wall, peak = run_timed(asm(source), dir_)
            per[lines].append(wall / lines)
            peaks[lines] = max(peaks[lines], peak)
            check_object(dir_, source, source[:-4] + ".obj")
    first = median(per[scale[0][0]])
    print(f"{'lines':>9} {'median s':>9} {'us/line':>8} {'ratio':>6} {'peak MiB':>9} {'KiB/1000 lines':>15}")
    for lines, _ in scale:
        m = median(per[lines])
        print(f"{lines:9d} {m * lines:9.3f} {m * 1e6:8.3f} {m / first:6.2f} {peaks[lines] / 1024:9.1f} "
              f"{peaks[lines] / (lines / 1000):15.1f}")
    worst = max(median(per[l]) for l, _ in scale) / first
    print(f"largest per-line ratio {worst:.2f} (target within 1.20: {'yes' if worst <= 1.2 else 'NO'})")


if __name__ == "__main__":
    main()
