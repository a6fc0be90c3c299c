// The call-frame unwinder on arbitrary ".debug_frame" bytes: the first byte
// sizes a code section (for the interrupt-handler scan) taken from the
// input, the rest is the frame section. Loads, then unwinds at PCs across
// the code with a target memory that answers every read.
#include <cstdint>
#include <cstring>
#include <string>

#include "debugger/command/console.h"
#include "debugger/program/dwarf/pd_frm.h"
#include "formats/elf32_writer.h"

namespace {

class PatternFrm : public CPdFrm {
 public:
  int ReadMemory(void* destination, uint32_t address, uint32_t length) override {
    if (address & 0x80000000u) return 0;
    auto* out = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>((address + i) * 7);
    return 1;
  }
};

}  // namespace

// Trace lines only slow the run down.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TheConsole().SetDebugLevel(4);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t code = std::min<size_t>(size_t{data[0]} * 2, size - 1);
  std::string text(reinterpret_cast<const char*>(data + 1), code);
  std::string frames(reinterpret_cast<const char*>(data + 1 + code), size - 1 - code);
  formats::Elf32Writer w(formats::ET_EXEC);
  w.AddSection(".text", formats::SHT_PROGBITS, formats::SHF_ALLOC | formats::SHF_EXECINSTR, 0x8000,
               text);
  w.AddSection(".debug_frame", formats::SHT_PROGBITS, 0, 0, frames);
  const std::string image = w.Write();
  PatternFrm frm;
  if (!frm.Load(reinterpret_cast<const uint8_t*>(image.data()),
                static_cast<uint32_t>(image.size())))
    return 0;
  std::string rules;
  for (uint32_t pc = 0x7FF0; pc < 0x8000 + code + 0x10; pc += 5) {
    PdFrmRegisters regs;
    regs.dwPc = pc;
    for (uint32_t r = 0; r < MAX_FRM_REGISTER; ++r) regs.adwReg[r] = 0x100 + 0x10 * r;
    regs.pRuleText = &rules;
    frm.Unwind(regs);
  }
  return 0;
}
