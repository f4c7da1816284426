// The surroundings in which a test assembles one statement, and random
// statements to put there: the encoder's tests and the source writer's
// round trip both use them.
#pragma once

#include <random>
#include <string>
#include <vector>

// A statement is assembled at .text 0002 between these two texts, so the
// same symbols sit at the same places:
//   TBACK  .text 0000 (before the case)     LLAB  .label at .text 0000
//   FWD    right after the case (= AFTER)   DLAB  .data 0002
//   BLAB   .bss 0000                        NLAB  "named" 0000
//   EXT    external                         GR    external register
//   K4 = 4, K3 = 3, RX = R7 before the case; LATE1 = 1, LATE4 = 4 and the
//   registers LATER = R8, LATER2 = R2, LATER3 = R3 after it.
// An extension word of the case is at 0004 (first) or 0006 (second).
inline constexpr const char* PRELUDE =
    "        .ref    EXT\n"
    "        .globreg GR\n"
    "K4      .set    4\n"
    "K3      .set    3\n"
    "RX      .equ    R7\n"
    "        .text\n"
    "        .label  LLAB\n"
    "TBACK:  NOP\n";

inline constexpr const char* POSTLUDE =
    "AFTER:\n"
    "FWD:    NOP\n"
    "        .data\n"
    "        NOP\n"
    "DLAB:   NOP\n"
    "        .bss    BLAB,4\n"
    "        .sect   \"named\"\n"
    "NLAB:   NOP\n"
    "LATE1   .set    1\n"
    "LATE4   .set    4\n"
    "LATER   .equ    R8\n"
    "LATER2  .equ    R2\n"
    "LATER3  .equ    R3\n";

/// `lines` statements of the given mnemonics with operands made of random
/// pieces (registers, addressing-mode signs, the symbols above, numbers,
/// strings, stray blanks and operators), each followed by a label line
/// `Ln:` that pass 2 checks against pass 1. Most of them are invalid.
std::string random_body(std::mt19937& rng, const std::vector<std::string>& mnemonics, int lines);

/// `lines` instructions of every mnemonic in the instruction table, byte
/// forms too, with well-formed operands of every addressing mode (numbers,
/// the symbols above with offsets, the registers and register symbols) and
/// jumps by a random distance or to a symbol, each followed by a label
/// line. The assembler still refuses some (an immediate destination, a
/// jump out of range, register 3 indexed).
std::string random_instructions(std::mt19937& rng, int lines);
