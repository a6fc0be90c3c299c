/* Memory map of the sample program: data from 0x100, code from 0x8000. */
MEMORY
{
  RAM (rw) : ORIGIN = 0x100, LENGTH = 0x7E00
  ROM (rx) : ORIGIN = 0x8000, LENGTH = 0x8000
}
ENTRY(_start)
SECTIONS
{
  .chip_info 0x7F00 : { KEEP(*(.user_option)) }
  .text : { *(.text) *(.text.*) } > ROM
  .data : { _data_start = .; *(.data) _data_end = .; } > RAM AT> ROM
  .bss (NOLOAD) : { *(.bss) } > RAM
  PROVIDE(__stack_top = 0x7E00);
}
