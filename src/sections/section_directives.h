// The directives that create and select sections (.text, .data, .sect,
// .usect, .bss), the section attribute directive .sblock, and the
// absolute-mode directives .setsect and .setsym.
#pragma once

struct Assembler;
struct Statement;

void directive_text(Assembler& as, Statement& st);
void directive_data(Assembler& as, Statement& st);
void directive_sect(Assembler& as, Statement& st);
void directive_usect(Assembler& as, Statement& st);
void directive_bss(Assembler& as, Statement& st);
void directive_sblock_pass2(Assembler& as, Statement& st);
void directive_setsect(Assembler& as, Statement& st);
void directive_setsym(Assembler& as, Statement& st);
