// Register names of the Qentra core. The assembler tries them in table order
// and takes the first whose text is the operand; the disassembler prints
// register n with entry n, so registers 14 and 15 read "PSW" and "SP".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace isa {

struct RegisterName {
  const char* name;
  uint32_t number;
};

inline constexpr size_t kRegisterNameCount = 26;
extern const std::array<RegisterName, kRegisterNameCount> RegisterNameTable;

// The printed name of register 0-15.
inline const char* RegisterText(uint32_t number) { return RegisterNameTable[number & 15].name; }

}  // namespace isa
