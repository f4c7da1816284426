/* A part with 2K of RAM at 0x0200, 16K of flash below the vectors and
   the 16 vectors at the top. */
MEMORY
{
  RAM (rwx) : ORIGIN = 0x0200, LENGTH = 2K
  ROM (rx)  : ORIGIN = 0xC000, LENGTH = 0x3FE0
  VEC (rx)  : ORIGIN = 0xFFE0, LENGTH = 32
}

ENTRY(start)

SECTIONS
{
  .text : { *(.text) } > ROM

  /* Runs in RAM, loaded in ROM after the code: start-up copies it. */
  .data : {
    __data_start = .;
    *(.data)
    __data_end = .;
  } > RAM AT> ROM
  __data_load = LOADADDR(.data);

  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss)
    __bss_end = .;
  } > RAM
  __stack = ORIGIN(RAM) + LENGTH(RAM);

  .vectors : { KEEP(*(vectors)) } > VEC
  ASSERT(SIZEOF(.vectors) == 32, "the vector table must fill VEC")
}
