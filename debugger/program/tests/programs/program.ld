/* Memory map of the test programs: data from 0x100, the chip block at
   0x7F00, code from 0x8000. */
MEMORY
{
  RAM (rw) : ORIGIN = 0x100, LENGTH = 0x7E00
  ROM (rx) : ORIGIN = 0x8000, LENGTH = 0x8000
}
ENTRY(_start)
SECTIONS
{
  /* The sample's chip line writes .user_option, chip_info.inc .chip_info. */
  .chip_info 0x7F00 : { KEEP(*(.user_option)) KEEP(*(.chip_info)) }
  .text : { *(.text) *(.text.*) } > ROM
  .data : { *(.data) } > RAM AT> ROM
  .bss (NOLOAD) : { *(.bss) } > RAM
}
