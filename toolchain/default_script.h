// The memory map a link without -T uses: data from 0x100, the chip block at
// 0x7F00, code from 0x8000 (p_paddr = p_vaddr).
#pragma once

namespace toolchain {

inline constexpr char kDefaultLinkerScript[] = R"(
MEMORY
{
  RAM (rw) : ORIGIN = 0x100, LENGTH = 0x7E00
  ROM (rx) : ORIGIN = 0x8000, LENGTH = 0xF8000
}
SECTIONS
{
  .chip_info 0x7F00 : { KEEP(*(.user_option)) KEEP(*(.chip_info)) }
  .text : { *(.text) *(.text.*) } > ROM
  .rodata : { *(.rodata) *(.rodata.*) } > ROM
  .data : { *(.data) *(.data.*) } > RAM
  .bss (NOLOAD) : { *(.bss) *(.bss.*) *(COMMON) } > RAM
}
)";

}  // namespace toolchain
