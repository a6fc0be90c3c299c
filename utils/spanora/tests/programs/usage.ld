/* Code in ROM, initialised data in RAM with its image in ROM after the code,
   zeroed data in RAM after it. */
MEMORY
{
  RAM (rw) : ORIGIN = 0x100, LENGTH = 0x700
  ROM (rx) : ORIGIN = 0x8000, LENGTH = 0x8000
}
ENTRY(_start)
SECTIONS
{
  .chip_info 0x7F00 : { KEEP(*(.chip_info)) }
  .text : { *(.text) } > ROM
  .data : { *(.data) } > RAM AT> ROM
  .bss (NOLOAD) : { *(.bss) } > RAM
}
