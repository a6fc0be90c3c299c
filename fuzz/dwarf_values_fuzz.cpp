// Variables on arbitrary DWARF bytes, laid out as for the entry tree's
// target (three 16-bit lengths cut ".debug_abbrev", ".debug_str",
// ".debug_loc"/".debug_ranges" and ".debug_info"), with a fourth length
// giving a typed value text at the end. Walks the globals and locals trees
// a few levels deep, names every item, reads it in both read modes and
// writes the text into it, and looks the text up as names.
#include <cstdint>
#include <string>

#include "debugger/command/console.h"
#include "debugger/program/dwarf/pd_scan.h"
#include "debugger/program/dwarf/pd_var.h"
#include "formats/elf32_writer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TheConsole().SetDebugLevel(4);
  return 0;
}

namespace {

constexpr int kMaxDepth = 4;
constexpr size_t kMaxItems = 2000;

void Visit(CPdVar& var, const std::string& id, const std::string& text, int depth, size_t& items,
           size_t& sum) {
  if (depth > kMaxDepth) return;
  var.EnumVar(id, [&](const std::string& child) {
    if (++items > kMaxItems) return 0;
    const std::string childId = child + id;
    sum += var.GetVarName(childId, true, true).size() + var.GetVarName(childId, false, false).size();
    for (int mode : {0, 2}) {
      std::string value, log;
      var.VarValue(childId, mode == 2, value, mode, &log);
      sum += value.size() + log.size();
    }
    std::string value = text;
    var.VarValue(childId, false, value, 1, nullptr);
    value = text;
    var.VarValue(childId, true, value, 1, nullptr);
    std::string name;
    uint32_t address = 0, size = 0;
    if (var.GetVarAddress(childId, name, address, size)) sum += address + size;
    Visit(var, childId, text, depth + 1, items, sum);
    return 1;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  size_t left = size - 8;
  size_t cut[4];
  for (int i = 0; i < 4; ++i) {
    cut[i] = std::min<size_t>(data[2 * i] | data[2 * i + 1] << 8, left);
    left -= cut[i];
  }
  const char* at = bytes + 8;
  auto take = [&](size_t n) {
    std::string s(at, n);
    at += n;
    return s;
  };
  const std::string abbrev = take(cut[0]), str = take(cut[1]), lists = take(cut[2]);
  const std::string text = take(cut[3]);
  const std::string info = take(left);
  formats::Elf32Writer w(formats::ET_EXEC);
  w.AddSection(".data", formats::SHT_PROGBITS, formats::SHF_ALLOC, 0x100, std::string(64, 'd'));
  w.AddSection(".debug_abbrev", formats::SHT_PROGBITS, 0, 0, abbrev);
  w.AddSection(".debug_str", formats::SHT_PROGBITS, 0, 0, str);
  w.AddSection(".debug_loc", formats::SHT_PROGBITS, 0, 0, lists);
  w.AddSection(".debug_ranges", formats::SHT_PROGBITS, 0, 0, lists);
  w.AddSection(".debug_info", formats::SHT_PROGBITS, 0, 0, info);
  const std::string image = w.Write();
  size_t sum = 0;
  uint64_t u = 0;
  int64_t s = 0;
  double d = 0;
  sum += ScanHex(text, u) + ScanUnsigned(text, u) + ScanSigned(text, s) + ScanDouble(text, d);
  CPdVar var;
  std::string error;
  if (!var.Load(reinterpret_cast<const uint8_t*>(image.data()), static_cast<uint32_t>(image.size()),
                &error))
    return 0;
  size_t items = 0;
  for (uint32_t pc : {0xFFFFFFFFu, 0x8010u}) {
    var.m_dwScopePc = pc;
    Visit(var, "%", text, 0, items, sum);
    Visit(var, "&", text, 0, items, sum);
  }
  std::string id;
  if (var.GetIdFromVarName(0x8010, text, id)) sum += id.size();
  if (var.GetIdFromFullName(text, id)) sum += id.size();
  std::vector<std::string> names;
  std::vector<uint32_t> addresses;
  var.ListFunctions(names, addresses);
  return sum + names.size() == 1 ? 1 : 0;
}
