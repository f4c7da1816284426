#!/usr/bin/env python3
"""Writes a realistic assembly source of about N lines (default 1,000,000).

The source is a sequence of routines. Each uses every instruction class and
addressing mode, forward and backward jumps, local labels, calls to the
previous routine, variables in .bss and constants from .set; every tenth
routine adds a table in a data section (.word, .byte, .string). Code goes
into named sections of 40 routines each, so that no section exceeds the
object file's per-section limits on relocation and line-number entries.

Variants (the bench compares their times with the default's):
  labels    eight more statement labels in each routine, about 211,000 in a
            source of 1,000,000 lines, a thousand to each hash chain;
  comments  every statement carries a comment that makes its line 120 to 195
            characters long.

With a file name after the variant, the generator also writes there the
bytes that each initialized section must hold (bench/expect.py works them
out), one line per section: its name and its bytes in hexadecimal.

split N DIR writes the default source as N modules instead, DIR/m00.asm
and on, for the linker: the same routines in the same order, cut between
routines into modules of about equal length. A module that starts inside
a code section opens it again, and one whose first routine calls the last
routine of the module before refers to it with .ref (every routine is
.global already). Linked with tavlink -r, the modules give the sections
the single source gives, so the bytes expected of it hold for the merged
object too (a file name after DIR receives them).

The source goes to standard output in writes of exactly 1 MiB. A file
written in small pieces stays in the page cache in small pages, and every
later read of it (the floor's, the assembler's) then pays for each page
again, which would measure the kernel's bookkeeping rather than the
programs; a file read back from disk, or written in large blocks, is held
in large pages.

usage: gen.py [lines] [default|labels|comments] [expected-bytes-file] > file.asm
       gen.py lines split N DIR [expected-bytes-file]
"""

import sys

from expect import Expect

WRITE_BLOCK = 1 << 20
ROUTINES_PER_SECTION = 40
TABLES_PER_SECTION = 60


def routine(n):
    prev = f"F{n - 1}" if n > 0 else f"F{n}"
    return f"""\
* ---------------------------------------------------------------- routine {n}
K{n}      .set    {n % 200}
M{n}      .equ    K{n}+3
          .global F{n}
          .bss    V{n},4
          .newblock
F{n}:     PUSH    R10                 ; save the work registers
          PUSH.B  #4
          MOV     #K{n},R10
          MOV     #M{n},R11
          MOV     @R12+,R13
          MOV.B   @R12,R14
          ADD     2(R12),R13
          ADDC    R13,4(R14)
          SUB     &V{n},R13
          SUBC.B  #1,R13
          CMP     #8,R13
          JNE     A{n}
          DADD    R5,R6
          BIT     #2,SR
          JZ      B{n}
          BIC     #0FFh,R7
A{n}:     BIS     R7,&V{n}
          XOR     @R8+,R9
          AND.B   #7Fh,R9
          RRC     R9
          RRA.B   @R10
          SWPB    R11
          SXT     R11
          CALL    #{prev}
          CALL    R15

          INC     R4
          DEC.B   2(R4)
          INCD    R4
          DECD    &V{n}
$1        CLR     R5
          TST     R5
          INV.B   R5
          JN      $1
          ADC     R6
          SBC     R6
          DADC    R6
          RLA     R7
          RLC.B   @R7+
          JGE     A{n}
B{n}:     SETC
          CLRZ
          SETN
          DINT
          EINT
          NOP
          MOV     A{n},R15            ; program-counter relative
          MOV     R15,2(SP)
          POP     R10
          POP.B   R11
          BR      #{prev}
          RET
          RETI
          JMP     F{n}
"""


# Statements of a routine that get a label of their own in the labels
# variant: lines without one, spread over the routine.
EXTRA_LABEL_LINES = (8, 12, 16, 20, 26, 32, 40, 50)

COMMENT_WORDS = ("keeps", "the", "work", "register", "for", "caller", "loop", "count",
                 "table", "entry", "status", "flags", "saved", "restored", "next")


def add_labels(n, text):
    lines = text.split("\n")
    for k, i in enumerate(EXTRA_LABEL_LINES):
        assert lines[i].startswith("          "), lines[i]
        lines[i] = f"L{n}_{k}:".ljust(10) + lines[i][10:]
    return "\n".join(lines)


def add_comments(n, text):
    out = []
    for i, line in enumerate(text.split("\n")):
        if line.strip() == "" or line.startswith("*"):
            out.append(line)
            continue
        code = line.split(";")[0].rstrip().ljust(36)
        length = 120 + (n * 31 + i * 17) % 76  # 120 ... 195 characters
        comment = "; "
        w = n + i
        while len(code) + len(comment) < length:
            comment += COMMENT_WORDS[w % len(COMMENT_WORDS)] + " "
            w += 7
        out.append((code + comment)[:length].rstrip().ljust(length, "."))
    return "\n".join(out)


def table(n):
    return f"""\
T{n}:     .word   F{n}, K{n}, 1234h, -1
          .byte   1, 2, 3, 0FFh
          .string "routine {n}"
          .even
"""


HEADER = "* generated benchmark source\n          .text\n          NOP\n"


def units(target, variant):
    """The routines of a source of about `target` lines, each with the
    section switches and table that go with it: (routine number, text)."""
    lines = HEADER.count("\n")
    n = 0
    tables = 0
    while True:
        text = ""
        if n % ROUTINES_PER_SECTION == 0:
            text += f'          .sect   "c{n // ROUTINES_PER_SECTION:05d}"\n'
        body = routine(n)
        if variant == "labels":
            body = add_labels(n, body)
        elif variant == "comments":
            body = add_comments(n, body)
        text += body
        if n % 10 == 0:
            text += f'          .sect   "d{tables // TABLES_PER_SECTION:05d}"\n' + table(n)
            text += f'          .sect   "c{n // ROUTINES_PER_SECTION:05d}"\n'
            tables += 1
        yield n, text
        lines += text.count("\n")
        n += 1
        if lines >= target - 1:
            break


class BlockWriter:
    """Writes text to a binary stream in blocks of exactly WRITE_BLOCK bytes
    (the last one shorter), feeding the expected bytes on the way."""

    def __init__(self, out, expect):
        self.out, self.expect, self.pending = out, expect, bytearray()

    def write(self, text):
        self.pending.extend(text.encode())
        if len(self.pending) >= WRITE_BLOCK:
            whole = len(self.pending) - len(self.pending) % WRITE_BLOCK
            self.out.write(self.pending[:whole])
            del self.pending[:whole]
        if self.expect:
            self.expect.feed(text)

    def close(self):
        self.out.write(self.pending)
        self.out.flush()


def split(target, parts, directory, expect):
    """The default source as `parts` modules in `directory`."""
    import os
    os.makedirs(directory, exist_ok=True)
    routines = list(units(target, "default"))
    total = sum(text.count("\n") for _, text in routines)
    cuts, done = [0], 0
    for i, (_, text) in enumerate(routines):
        done += text.count("\n")
        if len(cuts) < parts and done >= total * len(cuts) / parts and i + 1 < len(routines):
            cuts.append(i + 1)
    cuts.append(len(routines))
    for k in range(len(cuts) - 1):
        first = routines[cuts[k]][0]
        with open(os.path.join(directory, f"m{k:02d}.asm"), "wb") as f:
            w = BlockWriter(f, expect)
            if k == 0:
                w.write(HEADER)
            else:
                w.write(f"* generated benchmark source, module {k}\n          .text\n"
                        f"          .ref    F{first - 1}\n")
                if first % ROUTINES_PER_SECTION != 0:
                    w.write(f'          .sect   "c{first // ROUTINES_PER_SECTION:05d}"\n')
            for _, text in routines[cuts[k]:cuts[k + 1]]:
                w.write(text)
            w.write("          .end\n")
            w.close()


def main():
    target = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    variant = sys.argv[2] if len(sys.argv) > 2 else "default"
    if variant == "split":
        if len(sys.argv) < 5:
            sys.exit("usage: gen.py lines split N DIR [expected-bytes-file]")
        expect = Expect() if len(sys.argv) > 5 else None
        split(target, int(sys.argv[3]), sys.argv[4], expect)
        if expect:
            expect.write(sys.argv[5])
        return
    if variant not in ("default", "labels", "comments"):
        sys.exit(f"gen.py: unknown variant {variant}")
    expect = Expect() if len(sys.argv) > 3 else None
    w = BlockWriter(sys.stdout.buffer, expect)
    w.write(HEADER)
    for _, text in units(target, variant):
        w.write(text)
    w.write("          .end\n")
    w.close()
    if expect:
        expect.write(sys.argv[3])


if __name__ == "__main__":
    main()
