/*
 * Holds the constant tables for instructions, format classes and registers, and hands them out as
 * spans or references to static storage. An instruction row names its format class, and
 * format_class() turns that number into the layout, implied bits and cycles by plain indexing. The
 * full word of a form without operands is the row's opcode ORed with the class's implied bits: NOP
 * is 0x4000 | 0x0303 = 0x4303. A compile-time check keeps the class table in step with the enum.
 */
#include "isa/instruction_table.h"

#include <iterator>

namespace {

// Order matters among rows that give the same word: the decoder sorts by layout but keeps table
// order within a rank, so JNE is found before JNZ. Emulated rows hold only the carrier's opcode;
// the class adds the source, so CLR is 0x4000 | 0x0300 and CLR R5 is 0x4305. Opcodes leave
// BYTE_FORM_BIT clear, because the byte form is made by setting it.
constexpr InstructionRow instructions[] = {
    // Core two-operand instructions.
    {"MOV", CLASS_DOUBLE_OPERAND, 0x4000, true},
    {"ADD", CLASS_DOUBLE_OPERAND, 0x5000, true},
    {"ADDC", CLASS_DOUBLE_OPERAND, 0x6000, true},
    {"SUBC", CLASS_DOUBLE_OPERAND, 0x7000, true},
    {"SUB", CLASS_DOUBLE_OPERAND, 0x8000, true},
    {"CMP", CLASS_DOUBLE_OPERAND, 0x9000, true},
    {"DADD", CLASS_DOUBLE_OPERAND, 0xA000, true},
    {"BIT", CLASS_DOUBLE_OPERAND, 0xB000, true},
    {"BIC", CLASS_DOUBLE_OPERAND, 0xC000, true},
    {"BIS", CLASS_DOUBLE_OPERAND, 0xD000, true},
    {"XOR", CLASS_DOUBLE_OPERAND, 0xE000, true},
    {"AND", CLASS_DOUBLE_OPERAND, 0xF000, true},
    // Core one-operand instructions.
    {"RRC", CLASS_SINGLE_OPERAND, 0x1000, true},
    {"SWPB", CLASS_SINGLE_OPERAND, 0x1080, false},
    {"RRA", CLASS_SINGLE_OPERAND, 0x1100, true},
    {"SXT", CLASS_SINGLE_OPERAND, 0x1180, false},
    {"PUSH", CLASS_SINGLE_OPERAND, 0x1200, true},
    {"CALL", CLASS_SINGLE_OPERAND, 0x1280, false},
    // Jumps; several conditions have two names.
    {"JNE", CLASS_JUMP, 0x2000, false},
    {"JNZ", CLASS_JUMP, 0x2000, false},
    {"JEQ", CLASS_JUMP, 0x2400, false},
    {"JZ", CLASS_JUMP, 0x2400, false},
    {"JNC", CLASS_JUMP, 0x2800, false},
    {"JLO", CLASS_JUMP, 0x2800, false},
    {"JC", CLASS_JUMP, 0x2C00, false},
    {"JHS", CLASS_JUMP, 0x2C00, false},
    {"JN", CLASS_JUMP, 0x3000, false},
    {"JGE", CLASS_JUMP, 0x3400, false},
    {"JL", CLASS_JUMP, 0x3800, false},
    {"JLT", CLASS_JUMP, 0x3800, false},
    {"JMP", CLASS_JUMP, 0x3C00, false},
    {"RETI", CLASS_RETI, 0x1300, false},
    // Emulated instructions: the opcode of the core instruction that carries them.
    {"ADC", CLASS_EMUL_CONST0, 0x6000, true},
    {"CLR", CLASS_EMUL_CONST0, 0x4000, true},
    {"DADC", CLASS_EMUL_CONST0, 0xA000, true},
    {"SBC", CLASS_EMUL_CONST0, 0x7000, true},
    {"TST", CLASS_EMUL_CONST0, 0x9000, true},
    {"DEC", CLASS_EMUL_CONST1, 0x8000, true},
    {"INC", CLASS_EMUL_CONST1, 0x5000, true},
    {"DECD", CLASS_EMUL_CONST2, 0x8000, true},
    {"INCD", CLASS_EMUL_CONST2, 0x5000, true},
    {"INV", CLASS_EMUL_CONST_M1, 0xE000, true},
    {"CLRC", CLASS_STATUS_CARRY, 0xC000, false},
    {"SETC", CLASS_STATUS_CARRY, 0xD000, false},
    {"CLRZ", CLASS_STATUS_ZERO, 0xC000, false},
    {"SETZ", CLASS_STATUS_ZERO, 0xD000, false},
    {"CLRN", CLASS_STATUS_NEGATIVE, 0xC000, false},
    {"SETN", CLASS_STATUS_NEGATIVE, 0xD000, false},
    {"DINT", CLASS_STATUS_GIE, 0xC000, false},
    {"EINT", CLASS_STATUS_GIE, 0xD000, false},
    {"RLA", CLASS_ROTATE_LEFT, 0x5000, true},
    {"RLC", CLASS_ROTATE_LEFT, 0x6000, true},
    {"POP", CLASS_POP, 0x4000, true},
    {"RET", CLASS_RET, 0x4000, false},
    {"BR", CLASS_BRANCH, 0x4000, false},
    {"NOP", CLASS_NOP, 0x4000, false},
};

// By format class; the row's own class is checked against its place below.
constexpr FormatClass format_classes[] = {
    // class                  layout              implied compares cycles: reg const mem @Rn @Rn+ # other
    {CLASS_DOUBLE_OPERAND, LAYOUT_TWO, 0x0000, true, {0, 0, 0, 0, 0, 0, 0}},
    {CLASS_SINGLE_OPERAND, LAYOUT_ONE, 0x0000, true, {0, 0, 0, 0, 0, 0, 0}},
    {CLASS_JUMP, LAYOUT_JUMP, 0x0000, false, {2, 2, 2, 2, 2, 2, 2}},
    {CLASS_RETI, LAYOUT_FIXED, 0x0000, false, {5, 5, 5, 5, 5, 5, 5}},
    {CLASS_EMUL_CONST0, LAYOUT_DESTINATION, 0x0300, false, {1, 0, 4, 0, 0, 0, 0}},     // source #0 (r3, As 0)
    {CLASS_EMUL_CONST1, LAYOUT_DESTINATION, 0x0310, false, {1, 0, 4, 0, 0, 0, 0}},     // #1
    {CLASS_EMUL_CONST2, LAYOUT_DESTINATION, 0x0320, false, {1, 0, 4, 0, 0, 0, 0}},     // #2
    {CLASS_EMUL_CONST_M1, LAYOUT_DESTINATION, 0x0330, false, {1, 0, 4, 0, 0, 0, 0}},   // #-1
    {CLASS_STATUS_CARRY, LAYOUT_FIXED, 0x0312, false, {1, 1, 1, 1, 1, 1, 1}},          // #1 to sr
    {CLASS_STATUS_ZERO, LAYOUT_FIXED, 0x0322, false, {1, 1, 1, 1, 1, 1, 1}},           // #2 to sr
    {CLASS_STATUS_NEGATIVE, LAYOUT_FIXED, 0x0222, false, {1, 1, 1, 1, 1, 1, 1}},       // #4 (r2, As 2) to sr
    {CLASS_STATUS_GIE, LAYOUT_FIXED, 0x0232, false, {1, 1, 1, 1, 1, 1, 1}},            // #8 to sr
    {CLASS_ROTATE_LEFT, LAYOUT_ROTATE, 0x0000, false, {1, 0, 6, 0, 0, 0, 0}},
    {CLASS_POP, LAYOUT_DESTINATION, 0x0130, false, {2, 1, 5, 1, 1, 1, 1}},             // source @sp+
    {CLASS_RET, LAYOUT_FIXED, 0x0130, false, {3, 3, 3, 3, 3, 3, 3}},                   // @sp+ to pc
    {CLASS_BRANCH, LAYOUT_BRANCH, 0x0000, false, {2, 2, 3, 2, 3, 2, 0}},
    {CLASS_NOP, LAYOUT_FIXED, 0x0303, false, {1, 1, 1, 1, 1, 1, 1}},                   // #0 to r3
};

// Checks at compile time that entry i describes class i, which lets format_class() index without a
// search.
constexpr bool classes_in_place() {
  for (size_t i = 0; i < std::size(format_classes); ++i) {
    if (format_classes[i].iclass != i) return false;
  }
  // The loop finds a swapped row or one missing from the middle, but not one missing at the end,
  // so the count is compared too: CLASS_NOP is 16 and 17 rows are needed. A class added to the
  // table after it must move this bound.
  return std::size(format_classes) == CLASS_NOP + 1;
}
static_assert(classes_in_place(), "format_classes is indexed by class");

// A register with several names has a row for each, and those rows must agree in number and class:
// r2, sr and cg1 are all number 2 with REG_STATUS.
constexpr RegisterRow registers[] = {
    {"r0", 0, REG_ORDINARY},   {"pc", 0, REG_ORDINARY},  {"r1", 1, REG_ORDINARY},   {"sp", 1, REG_ORDINARY},
    {"r2", 2, REG_STATUS},     {"sr", 2, REG_STATUS},    {"cg1", 2, REG_STATUS},    {"r3", 3, REG_CONST2},
    {"cg2", 3, REG_CONST2},    {"r4", 4, REG_ORDINARY},  {"r5", 5, REG_ORDINARY},   {"r6", 6, REG_ORDINARY},
    {"r7", 7, REG_ORDINARY},   {"r8", 8, REG_ORDINARY},  {"r9", 9, REG_ORDINARY},   {"r10", 10, REG_ORDINARY},
    {"r11", 11, REG_ORDINARY}, {"r12", 12, REG_ORDINARY}, {"r13", 13, REG_ORDINARY}, {"r14", 14, REG_ORDINARY},
    {"r15", 15, REG_ORDINARY},
};

}  // namespace

// The rows live as long as the program, so pointers to them may be kept; the decoder's order list
// and DecodedInstruction::row do so.
std::span<const InstructionRow> instruction_rows() { return instructions; }

std::span<const RegisterRow> register_rows() { return registers; }

// Takes a plain number rather than the enum, so a value outside the table is possible and gets the
// fallback row instead of reading past the end.
const FormatClass& format_class(uint16_t iclass) {
  // The class named here is only a filler, so a caller cannot tell an unknown class by `iclass`.
  // The zero cycles are what make cycles() return 0 for class 99 with opcode 0.
  static constexpr FormatClass unknown = {CLASS_RETI, LAYOUT_FIXED, 0, false, {0, 0, 0, 0, 0, 0, 0}};
  // Both arms name static objects of the same type, so the reference never binds to a temporary.
  // Class 16 is the last one indexed; 17 and above get the fallback.
  return iclass < std::size(format_classes) ? format_classes[iclass] : unknown;
}
