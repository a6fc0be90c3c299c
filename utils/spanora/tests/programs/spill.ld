/* A table over the end of the code, code that runs on past the end of the
   32 KB ROM, data whose image lies in the middle of ROM, and zeroed data
   that runs on past the end of the 2048 bytes of RAM. */
ENTRY(_start)
SECTIONS
{
  .chip_info 0x7F00 : { KEEP(*(.chip_info)) }
  .text 0x8000 : { *(.text) }
  .table 0x8010 : { *(.table) }
  .far 0xFFF0 : { *(.far) }
  .data 0x100 : AT(0x9000) { *(.data) }
  .bss 0x780 (NOLOAD) : { *(.bss) }
}
