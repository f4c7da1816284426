 .copy input.asm
