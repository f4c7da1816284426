#!/usr/bin/env python3
"""The simulator part of make bench: tavsim on the register loop beside the
floor program on the same image, and on the mixed CRC program.

Assembles bench/sim_loop.asm (an object for tavsim, a ROM image for the
floor) and bench/sim_crc.asm, then runs, round after round (each round
starting one case further on), the floor, tavsim on the loop and tavsim on
the CRC program. Each run is checked: the floor and tavsim must report the
same instruction count and registers on the loop, and the CRC program must
end with the CRC that this script computes. Prints the median wall time of
each case, the paired ratio of tavsim to the floor on the loop (the median
of the ratios within a round; target at most 3) and tavsim's instructions
per second on the CRC program (target at least 30 million).

usage: sim_bench.py TAVASM TAVSIM FLOOR DIR [ROUNDS]  (an empty ROUNDS takes the default, 15)
"""

import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def run(argv, cwd):
    """Wall seconds and the standard error of one run, which must exit 0."""
    start = time.perf_counter()
    p = subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    if p.returncode != 0:
        sys.exit(f"sim bench: {' '.join(argv)} failed (status {p.returncode}): {p.stderr.decode(errors='replace')}")
    return wall, p.stdout.decode() + p.stderr.decode()


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def register(text, name):
    return int(re.search(r"\b%s=([0-9A-F]{4})" % name, text).group(1), 16)


def instructions(text):
    return int(re.search(r"(\d+) instructions", text).group(1))


def check(name, text, loop_floor):
    if name == "floor":
        return
    if name == "tavsim loop":
        want = (instructions(loop_floor), register(loop_floor, "R4"), register(loop_floor, "R6"))
        got = (instructions(text), register(text, "R4"), register(text, "R6"))
        if got != want:
            sys.exit(f"sim bench: tavsim and the floor disagree on the loop: {got} against {want}")
    elif register(text, "R4") != crc16(range(1, 65)):
        sys.exit(f"sim bench: the CRC program ends with R4={register(text, 'R4'):04X}, not {crc16(range(1, 65)):04X}")


def median(values):
    v = sorted(values)
    return v[len(v) // 2]


def main():
    tavasm, tavsim, floor, dir_ = (os.path.abspath(a) for a in sys.argv[1:5])
    rounds = int(sys.argv[5]) if len(sys.argv) > 5 and sys.argv[5] else 15
    os.makedirs(dir_, exist_ok=True)
    for name in ("sim_loop", "sim_crc"):
        src = os.path.join(HERE, name + ".asm")
        subprocess.run([tavasm, src, name + ".obj", name + ".lst", name + ".txt", "-q"], cwd=dir_, check=True)
    cases = [
        ("floor", [floor, "sim_loop.txt"]),
        ("tavsim loop", [tavsim, "--stats", "--regs", "sim_loop.obj"]),
        ("tavsim crc", [tavsim, "--stats", "--regs", "sim_crc.obj"]),
    ]
    walls = {name: [] for name, _ in cases}
    counts = {}
    loop_floor = run(cases[0][1], dir_)[1]
    for r in range(rounds):
        shift = r % len(cases)
        for name, argv in cases[shift:] + cases[:shift]:
            wall, text = run(argv, dir_)
            check(name, text, loop_floor)
            counts[name] = instructions(text)
            walls[name].append(wall)
    print(f"simulator, {rounds} rounds (median wall seconds):")
    for name, _ in cases:
        print(f"  {name:<12} {median(walls[name]):8.4f} s  {counts[name]:>11,} instructions")
    ratio = median([a / b for a, b in zip(walls["tavsim loop"], walls["floor"])])
    mips = counts["tavsim crc"] / median(walls["tavsim crc"]) / 1e6
    print(f"  register loop: tavsim / floor (paired) {ratio:.2f} (target at most 3)")
    print(f"  mixed program: {mips:.1f} million instructions per second (target at least 30)")


if __name__ == "__main__":
    main()
