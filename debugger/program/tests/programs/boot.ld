/* Link input beside program.ld: the boot code at ROM size + 0x7F00. */
SECTIONS
{
  .boot 0xFF00 : { KEEP(*(.boot)) }
}
