// The entry tree on arbitrary DWARF bytes: three 16-bit lengths at the
// start cut the rest into ".debug_abbrev", ".debug_str", ".debug_loc" (also
// serving as ".debug_ranges") and ".debug_info" of an ELF image. Loads, then
// walks the tree (also along the type chains), touches every attribute's
// string and block, and evaluates every entry's code range, frame base and
// location.
#include <cstdint>
#include <string>

#include "debugger/command/console.h"
#include "debugger/program/dwarf/pd_var.h"
#include "formats/elf32_writer.h"

// Trace lines only slow the run down.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TheConsole().SetDebugLevel(4);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  size_t abbrev = std::min<size_t>(data[0] | data[1] << 8, size - 6);
  size_t str = std::min<size_t>(data[2] | data[3] << 8, size - 6 - abbrev);
  size_t loc = std::min<size_t>(data[4] | data[5] << 8, size - 6 - abbrev - str);
  const char* rest = bytes + 6;
  formats::Elf32Writer w(formats::ET_EXEC);
  w.AddSection(".data", formats::SHT_PROGBITS, formats::SHF_ALLOC, 0x100, std::string(16, 'd'));
  w.AddSection(".debug_abbrev", formats::SHT_PROGBITS, 0, 0, std::string(rest, abbrev));
  w.AddSection(".debug_str", formats::SHT_PROGBITS, 0, 0, std::string(rest + abbrev, str));
  const std::string lists(rest + abbrev + str, loc);
  w.AddSection(".debug_loc", formats::SHT_PROGBITS, 0, 0, lists);
  w.AddSection(".debug_ranges", formats::SHT_PROGBITS, 0, 0, lists);
  w.AddSection(".debug_info", formats::SHT_PROGBITS, 0, 0,
               std::string(rest + abbrev + str + loc, size - 6 - abbrev - str - loc));
  const std::string image = w.Write();
  CPdVar var;
  var.m_dwScopePc = 0x8010;
  std::string error;
  if (!var.Load(reinterpret_cast<const uint8_t*>(image.data()), static_cast<uint32_t>(image.size()),
                &error))
    return 0;
  size_t sum = 0;
  var.EnumTag(
      [&](const PdEnumFrame& f, bool entering) {
        const PdTag* t = var.GetTag(f.dPos);
        if (!entering || !t) return static_cast<int>(kEnumNext);
        for (const auto& [slot, a] : t->Attrs())
          sum += var.GetString(a).size() + var.GetBlock(a).size();
        std::string log;
        CExp exp(0x100);
        var.VarValSubProg(*t, exp, &log);
        var.VarValLocation(*t, exp, &log);
        sum += var.GetExpVal(exp, false) + log.size();
        var.EnumTag([&](const PdEnumFrame&, bool) { return static_cast<int>(kEnumDescend); },
                    f.dPos, true, &f);
        return static_cast<int>(kEnumDescend);
      },
      0, false);
  return sum == 1 ? 1 : 0;
}
