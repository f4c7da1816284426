#!/usr/bin/env python3
"""Prepares a fuzzing run in a scratch directory outside git.

prepare.py OUT writes OUT/tavasm.dict, the token dictionary made from the
directive, instruction, register and built-in function tables, and one seed
corpus per target: OUT/corpus_source (every tests/cases/**/input.asm and copy
file), OUT/corpus_structured (a few choice strings), OUT/corpus_mlib (archives
of the test sources as macro members) OUT/corpus_object (every
expected.obj.hex and input.obj of the golden cases, as bytes),
OUT/corpus_dump (those objects and every expected.rom image), OUT/corpus_sim
(the same, with the simulator bench's programs and short records in the
text formats), OUT/corpus_link_object (the same objects, which the target
links with one of its own) and OUT/corpus_link_script (the linker scripts
of examples/, the built-in layout and a few of every construct), with the
dictionary of script tokens OUT/dict_link_script that run.sh gives that target.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
CASES = ROOT / "tests" / "cases"


def table_names():
    """Quoted names from the rows of the tables the assembler enters."""
    names = set()
    for rel, pattern in [("src/driver/directives.cpp", r'\{"([.$][A-Z]+)", DIR_'),
                         ("src/isa/instruction_table.cpp", r'\{"([A-Za-z0-9]+)", (?:CLASS_|\d)'),
                         ("src/expr/builtins.cpp", r'\{"(\$[A-Z]+)"')]:
        names.update(re.findall(pattern, (ROOT / rel).read_text()))
    return sorted(names)


def write_dict(out):
    extra = [":", ",", "#", "@", "+", "&", "(", ")", "\"", "'", ";", "*", "\n", " ", "$", "0FFFFh", "10b",
             "1.5e3", ":S:", ".B", ".W"]
    with open(out / "tavasm.dict", "w") as f:
        for tok in table_names() + extra:
            f.write('"' + "".join(c if c.isprintable() and c not in '"\\' else "\\x%02X" % ord(c) for c in tok)
                    + '"\n')


def archive(members):
    """An ar archive of (name, bytes) members."""
    out = b"!<arch>\n"
    for name, body in members:
        out += b"%-16s%-12s%-6s%-6s%-8s%-10d`\n" % ((name + "/").encode(), b"0", b"0", b"0", b"644", len(body))
        out += body + (b"\n" if len(body) & 1 else b"")
    return out


def hex_bytes(text):
    return bytes(int(b, 16) for line in text.splitlines() if ":" in line for b in line.split(":", 1)[1].split())


# Scripts for the linker's script target: one of each construct, and the
# built-in layout as src/link/default_layout.cpp spells it.
LINK_SCRIPTS = [
    "SECTIONS { .text 0xC000 : { *(.text) } .data 0x200 : AT(0xD000) { *(.data) } .bss (NOLOAD) : { *(.bss) } }",
    "MEMORY { ROM (rx) : ORIGIN = 0xC000, LENGTH = 16K RAM (rwx) : org = 0x200, len = 2K }\n"
    "SECTIONS { .text : { KEEP(m1.obj(.text)) *(.text consts) } > ROM =0xFFFF\n"
    "  .data : { __d = .; *(.data) FILL(0x4303) . = ALIGN(4); BYTE(1) SHORT(__d) } > RAM AT> ROM\n"
    "  PROVIDE(__heap = .); x += 2; /DISCARD/ : { *(buffers) } }",
    "ENTRY(start) INCLUDE t.ld ASSERT(DEFINED(start) && SIZEOF(.text) > 0, \"none\") "
    "y = MIN(ADDR(.text), LOADADDR(.text)) ? MAX(ORIGIN(ROM), LENGTH(ROM)) : ABSOLUTE(-1 << 3 | ~0 ^ 5 % 3);",
]


def write_link_scripts(out, corpus):
    texts = list(LINK_SCRIPTS)
    texts.append((ROOT / "examples" / "link" / "firmware.ld").read_text())
    source = (ROOT / "src" / "link" / "default_layout.cpp").read_text()
    texts.append("\n".join(re.findall(r'"([^"\\]*)\\n"', source)) + "\n")
    for i, text in enumerate(texts):
        (corpus / ("seed%02d" % i)).write_text(text)
    tokens = ["MEMORY", "SECTIONS", "ENTRY", "ASSERT", "INCLUDE", "PROVIDE", "PROVIDE_HIDDEN", "ORIGIN", "LENGTH",
              "org", "len", "NOLOAD", "AT", "ALIGN", "KEEP", "FILL", "BYTE", "SHORT", "ADDR", "LOADADDR",
              "SIZEOF", "DEFINED", "ABSOLUTE", "MIN", "MAX", "/DISCARD/", "*(", ".text", ".data", ".bss", "consts",
              "vectors", "buffers", "m1.obj", "m2.obj", "*", "?", "[a-z]", ":", ";", "{", "}", "(", ")", "=", "+=",
              "<<=", ">", "AT>", ".", "/*", "*/", "0x", "K", "M", "\"", "?", "&&", "||", "<<", "!=", ",", "t.ld"]
    with open(out / "dict_link_script", "w") as f:
        for tok in tokens:
            f.write('"' + tok.replace("\\", "\\\\").replace('"', '\\"') + '"\n')


def main():
    out = pathlib.Path(sys.argv[1])
    dirs = {t: out / ("corpus_" + t)
            for t in ("source", "structured", "mlib", "object", "dump", "sim", "link_object", "link_script")}
    for d in dirs.values():
        d.mkdir(parents=True, exist_ok=True)
    write_dict(out)
    n = 0
    for case in sorted(CASES.rglob("input.asm")):
        for f in sorted(case.parent.iterdir()):
            if f.suffix in (".asm", ".inc"):
                n += 1
                (dirs["source"] / ("seed%03d" % n)).write_bytes(f.read_bytes())
        src = case.read_bytes()
        (dirs["mlib"] / ("seed%03d" % n)).write_bytes(
            archive([("M1.asm", b"M1 .macro A,B\n" + src[:4000] + b"\n .endm\n"), ("M2.asm", b"M2 .macro\n .endm\n")]))
        for name in ("expected.obj.hex", "input.obj"):
            f = case.parent / name
            if f.exists():
                data = hex_bytes(f.read_text()) if name.endswith(".hex") else f.read_bytes()
                for target in ("object", "dump", "sim", "link_object"):
                    (dirs[target] / ("seed%03d_%s" % (n, name))).write_bytes(data)
        rom = case.parent / "expected.rom"
        if rom.exists():
            (dirs["dump"] / ("seed%03d_rom" % n)).write_bytes(rom.read_bytes())
            (dirs["sim"] / ("seed%03d_rom" % n)).write_bytes(rom.read_bytes())
    for name, text in [("hex", ":0400000030403CF0A0\n:00000001FF\n"), ("srec", "S1050000010AEF\nS9030000FC\n")]:
        (dirs["sim"] / name).write_text(text)
    # Memory images: a map header (RAM low, high, base, flags, start) and code.
    for f in sorted((ROOT / "bench").glob("sim_*.asm")):
        (dirs["sim"] / ("asm_" + f.stem)).write_bytes(bytes([0, 2, 0xFF, 9, 0, 0xF0, 0, 0]) + f.read_bytes()[:2000])
    for i in range(16):
        (dirs["structured"] / ("seed%02d" % i)).write_bytes(bytes((i * 37 + k * 11) % 256 for k in range(64 + i * 8)))
    write_link_scripts(out, dirs["link_script"])


main()
