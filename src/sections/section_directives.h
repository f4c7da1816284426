// The directives that create and select sections (.text, .data, .sect,
// .usect, .bss), the section attribute directive .sblock, and the
// absolute-mode directives .setsect and .setsym.
#pragma once

struct Assembler;

void directive_text(Assembler& as);
void directive_data(Assembler& as);
void directive_sect(Assembler& as);
void directive_usect(Assembler& as);
void directive_bss(Assembler& as);
void directive_sblock_pass2(Assembler& as);
void directive_setsect(Assembler& as);
void directive_setsym(Assembler& as);
