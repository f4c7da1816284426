"""The bytes the bench sources must assemble to, worked out independently.

A small encoder for exactly the statements that bench/gen.py writes: the
instruction forms and directives of its routines and tables. It follows the
instruction set's encoding rules (word layouts, addressing modes, constant
generator folding, emulated instructions, relative jumps) and lays out the
sections as the assembler does, so that the bench can compare each run's
object file with bytes that the assembler did not produce itself.

Each chunk of source handed to `feed` is laid out first (sizes and label
addresses) and then encoded, which resolves the forward references of the
generated sources: they never reach past the routine or table they sit in.
"""

import re

REGISTERS = {f"R{n}": n for n in range(16)}
REGISTERS.update(PC=0, SP=1, SR=2)

DOUBLE = {"MOV": 0x4000, "ADD": 0x5000, "ADDC": 0x6000, "SUBC": 0x7000, "SUB": 0x8000, "CMP": 0x9000,
          "DADD": 0xA000, "BIT": 0xB000, "BIC": 0xC000, "BIS": 0xD000, "XOR": 0xE000, "AND": 0xF000}
SINGLE = {"RRC": 0x1000, "SWPB": 0x1080, "RRA": 0x1100, "SXT": 0x1180, "PUSH": 0x1200, "CALL": 0x1280}
JUMPS = {"JNE": 0x2000, "JNZ": 0x2000, "JEQ": 0x2400, "JZ": 0x2400, "JNC": 0x2800, "JLO": 0x2800,
         "JC": 0x2C00, "JHS": 0x2C00, "JN": 0x3000, "JGE": 0x3400, "JL": 0x3800, "JLT": 0x3800, "JMP": 0x3C00}
# Emulated with an implied constant source: the core opcode and the implied bits.
IMPLIED_SOURCE = {"ADC": (0x6000, 0x0300), "CLR": (0x4000, 0x0300), "DADC": (0xA000, 0x0300),
                  "SBC": (0x7000, 0x0300), "TST": (0x9000, 0x0300), "DEC": (0x8000, 0x0310),
                  "INC": (0x5000, 0x0310), "DECD": (0x8000, 0x0320), "INCD": (0x5000, 0x0320),
                  "INV": (0xE000, 0x0330), "POP": (0x4000, 0x0130)}
FIXED = {"RETI": 0x1300, "CLRC": 0xC312, "SETC": 0xD312, "CLRZ": 0xC322, "SETZ": 0xD322, "CLRN": 0xC222,
         "SETN": 0xD222, "DINT": 0xC232, "EINT": 0xD232, "RET": 0x4130, "NOP": 0x4303}
ROTATE = {"RLA": 0x5000, "RLC": 0x6000}

# Immediate values the constant generators supply: register, As.
CONSTANTS = {0: (3, 0), 1: (3, 1), 2: (3, 2), 0xFFFF: (3, 3), 4: (2, 2), 8: (2, 3)}

NUMBER = re.compile(r"^[0-9][0-9A-Fa-f]*[hH]$|^[0-9]+$")


class Operand:
    """An addressing mode with its register, As bits and extension value."""

    def __init__(self, mode, reg=0, as_bits=0, value=None):
        self.mode, self.reg, self.as_bits, self.value = mode, reg, as_bits, value

    @property
    def extension(self):
        return self.mode in ("indexed", "symbolic", "immediate", "absolute")


class Expect:
    def __init__(self):
        self.sections = {".text": bytearray(), ".data": bytearray()}
        self.order = [".text", ".data"]  # .bss holds no bytes
        self.symbols = {}  # name -> (section or None, value)
        self.bss = 0
        self.section = ".text"
        self.encoding = False

    # -- expressions: numbers, names, a leading minus, sums --------------------
    def value(self, text, locals_):
        text = text.strip()
        if text.startswith("-"):
            sec, v = self.value(text[1:], locals_)
            return None, -v
        if "+" in text:
            a, b = text.split("+", 1)
            sa, va = self.value(a, locals_)
            sb, vb = self.value(b, locals_)
            return sa or sb, va + vb
        if NUMBER.match(text):
            return None, int(text[:-1], 16) if text[-1] in "hH" else int(text)
        if text in locals_:
            return locals_[text]
        if text not in self.symbols and not self.encoding:
            return "forward", 0  # a label further on: relocatable, sized as such
        return self.symbols[text]

    def operand(self, text, locals_, single):
        text = text.strip()
        if text in REGISTERS:
            return Operand("reg", REGISTERS[text])
        if text.startswith("@"):
            plus = text.endswith("+")
            return Operand("autoinc" if plus else "indirect", REGISTERS[text[1:].rstrip("+")], 3 if plus else 2)
        if text.startswith("#"):
            sec, v = self.value(text[1:], locals_)
            v &= 0xFFFF
            if sec is None and v in CONSTANTS and not (single and v in (4, 8)):
                reg, as_bits = CONSTANTS[v]
                return Operand("constant", reg, as_bits)
            return Operand("immediate", 0, 3, (sec, v))
        if text.startswith("&"):
            return Operand("absolute", 2, 1, self.value(text[1:], locals_))
        m = re.match(r"^(.*)\((\w+)\)$", text)
        if m:
            return Operand("indexed", REGISTERS[m.group(2)], 1, self.value(m.group(1), locals_))
        sec, v = self.value(text, locals_)
        return Operand("symbolic", 0, 1, (sec, v)) if sec else Operand("absolute", 2, 1, (None, v))

    # -- statements --------------------------------------------------------------
    @staticmethod
    def split(line):
        """label, operation, operand list of a statement line, or None."""
        if not line.strip() or line.startswith("*"):
            return None
        code = line.split(";")[0]
        label = None
        if not code[0].isspace():
            label, code = code.split(None, 1) if len(code.split(None, 1)) > 1 else (code.strip(), "")
            label = label.rstrip(":")
        parts = code.split(None, 1)
        op = parts[0] if parts else ""
        args = parts[1].strip() if len(parts) > 1 else ""
        if op == ".string":
            return label, op, [args]
        return label, op, [a.strip() for a in args.split(",")] if args else []

    def size(self, op, args, locals_):
        name, _, suffix = op.upper().partition(".")
        if name in FIXED or name in JUMPS:
            return 2
        if name == "BR":
            args = [args[0], "PC"]
        if name in ROTATE:
            a = self.operand(args[0], locals_, False)
            return {"reg": 2, "indirect": 4, "autoinc": 4}.get(a.mode, 6)
        ops = [self.operand(a, locals_, name in SINGLE) for a in args]
        return 2 + 2 * sum(o.extension for o in ops)

    def encode(self, op, args, locals_, address):
        """The words of an instruction at `address`."""
        name, _, suffix = op.upper().partition(".")
        bw = 0x40 if suffix == "B" else 0
        if name in FIXED:
            return [FIXED[name]]
        if name in JUMPS:
            sec, target = self.value(args[0], locals_)
            return [JUMPS[name] | (((target - address - 2) >> 1) & 0x3FF)]
        if name in SINGLE:
            a = self.operand(args[0], locals_, True)
            return self.assemble(SINGLE[name] | bw | a.as_bits << 4 | a.reg, [a], address)
        if name in IMPLIED_SOURCE:
            core, implied = IMPLIED_SOURCE[name]
            d = self.operand(args[0], locals_, False)
            return self.assemble(core | implied | bw | (0x80 if d.extension else 0) | d.reg, [d], address)
        if name in ROTATE:
            s = self.operand(args[0], locals_, False)
            d = s
            if s.mode in ("indirect", "autoinc"):
                d = Operand("indexed", s.reg, 1, (None, 0 if s.mode == "indirect" else -2))
            word = ROTATE[name] | bw | s.reg << 8 | (0x80 if d.extension else 0) | s.as_bits << 4 | d.reg
            return self.assemble(word, [s, d], address)
        if name == "BR":
            name, args = "MOV", [args[0], "PC"]
        s = self.operand(args[0], locals_, False)
        d = self.operand(args[1], locals_, False)
        word = DOUBLE[name] | bw | s.reg << 8 | (0x80 if d.extension else 0) | s.as_bits << 4 | d.reg
        return self.assemble(word, [s, d], address)

    @staticmethod
    def assemble(word, operands, address):
        words = [word]
        for o in operands:
            if not o.extension:
                continue
            sec, v = o.value
            if o.mode == "symbolic":
                v -= address + 2 * len(words)
            words.append(v & 0xFFFF)
        return words

    def feed(self, text):
        """Lays out and then encodes one chunk of generated source."""
        statements = [s for s in map(self.split, text.split("\n")) if s]
        for encoding in (False, True):
            self.encoding = encoding
            section = self.section
            counter = {name: len(data) for name, data in self.sections.items()}
            locals_ = {}
            for label, op, args in statements:
                section = self.statement(label, op, args, section, counter, locals_, encoding)
        self.section = section

    def statement(self, label, op, args, section, counter, locals_, encoding):
        out = self.sections.get(section)
        here = counter.get(section, 0)

        def define(name, where):
            if name.startswith("$"):
                locals_[name] = where
            elif not encoding:
                self.symbols[name] = where

        def put(data):
            counter[section] += len(data)
            if encoding:
                out.extend(data)

        if op in (".text", ".sect"):
            section = ".text" if op == ".text" else args[0].strip('"')
            if section not in self.sections:
                self.sections[section] = bytearray()
                self.order.append(section)
                counter[section] = 0
            return section
        if op in (".set", ".equ"):
            define(label, self.value(args[0], locals_))
            return section
        if op == ".bss":
            if not encoding:
                self.symbols[args[0]] = (".bss", self.bss)
                self.bss += int(args[1])
            return section
        if op == ".newblock":
            locals_.clear()
            return section
        if op in (".global", ".ref", ".end"):
            return section
        if op in (".word", ".even") or (op and not op.startswith(".")):
            if here % 2:
                put(b"\0")
                here += 1
        if label:
            define(label, (section, here))
        if op == ".word":
            put(b"".join((self.value(a, locals_)[1] & 0xFFFF).to_bytes(2, "little") for a in args))
        elif op == ".byte":
            put(bytes(self.value(a, locals_)[1] & 0xFF for a in args))
        elif op == ".string":
            put(args[0].strip('"').encode())
        elif op == ".even":
            pass
        elif op:
            if encoding:
                words = self.encode(op, args, locals_, here)
                put(b"".join(w.to_bytes(2, "little") for w in words))
            else:
                counter[section] += self.size(op, args, locals_)
        return section

    def write(self, path):
        with open(path, "w") as f:
            for name in self.order:
                data = self.sections[name]
                f.write(f"{name} {data.hex() if data else '-'}\n")
