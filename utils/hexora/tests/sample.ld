/* The converter's sample: data from 0x100, the chip block at 0x7F00, code
   from 0x8000, the Flash-BIOS area from 0xC000. */
MEMORY
{
  RAM (rw) : ORIGIN = 0x100, LENGTH = 0x7E00
  ROM (rx) : ORIGIN = 0x8000, LENGTH = 0x8000
}
ENTRY(_start)
SECTIONS
{
  .chip_info 0x7F00 : { KEEP(*(.chip_info)) }
  .text : { *(.text) *(.text.*) } > ROM
  .data : { *(.data) } > RAM AT> ROM
  .bss (NOLOAD) : { *(.bss) } > RAM
  .bios 0xC000 : { *(.bios) } > ROM
}
