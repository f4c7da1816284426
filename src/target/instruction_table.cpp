/*
 * Holds the mnemonics and register names as two constant tables and enters them into the
 * assembler's symbol state. enter_instructions expands each word/byte row into three entries, so
 * the ".W" and ".B" spellings need no rows of their own. enter_registers passes a register's class
 * along with its number, and parse_operand later picks the addressing mode by that class.
 */
#include "target/instruction_table.h"

#include <string>

#include "driver/assembler.h"

namespace {

// The opcode alone does not identify an instruction: ADD, INC, INCD and RLA all carry 0x5000 and
// differ in class. A new row therefore needs the right class too, and, if word_byte is true, an
// opcode with bit 0x0040 clear; otherwise its plain and ".B" entries would have the same opcode.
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

// Aliases are separate rows and must agree in number and class: r2, sr and cg1 are all 2 with
// REG_STATUS. A plain r3 or cg2 is parsed as the constant 0 (MODE_CONST_R3 with AS_0) because of
// its class, not its number.
constexpr RegisterRow registers[] = {
    {"r0", 0, REG_ORDINARY},   {"pc", 0, REG_ORDINARY},  {"r1", 1, REG_ORDINARY},   {"sp", 1, REG_ORDINARY},
    {"r2", 2, REG_STATUS},     {"sr", 2, REG_STATUS},    {"cg1", 2, REG_STATUS},    {"r3", 3, REG_CONST2},
    {"cg2", 3, REG_CONST2},    {"r4", 4, REG_ORDINARY},  {"r5", 5, REG_ORDINARY},   {"r6", 6, REG_ORDINARY},
    {"r7", 7, REG_ORDINARY},   {"r8", 8, REG_ORDINARY},  {"r9", 9, REG_ORDINARY},   {"r10", 10, REG_ORDINARY},
    {"r11", 11, REG_ORDINARY}, {"r12", 12, REG_ORDINARY}, {"r13", 13, REG_ORDINARY}, {"r14", 14, REG_ORDINARY},
    {"r15", 15, REG_ORDINARY},
};

}  // namespace

// The span points at an array with static storage, so it stays valid for the whole run.
std::span<const InstructionRow> instruction_rows() { return instructions; }

std::span<const RegisterRow> register_rows() { return registers; }

void enter_instructions(SymbolState& st) {
  for (const InstructionRow& row : instructions) {
    add_instruction(st, row.mnemonic, row.iclass, row.opcode);
    // A row such as SWPB stops here, so SWPB.W and SWPB.B get no entry.
    if (!row.word_byte) continue;
    add_instruction(st, std::string(row.mnemonic) + ".W", row.iclass, row.opcode);
    // ADD.B is entered as 0x5000 | 0x0040 = 0x5040, while ADD and ADD.W both keep 0x5000.
    add_instruction(st, std::string(row.mnemonic) + ".B", row.iclass, row.opcode | BYTE_FORM_BIT);
  }
}

void enter_registers(Assembler& as) {
  for (const RegisterRow& row : registers) add_register(as, row.name, row.number, row.reg_class);
}
