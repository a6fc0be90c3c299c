#include "utils/vectora/handler_scan.h"

#include <vector>

#include "formats/elf32_reader.h"
#include "platform/path.h"
#include "platform/strformat.h"

namespace vectora {

namespace {

bool Refuse(std::string& err, const char* format, const std::string& path) {
  platform::StrAppendf(err, format, path.c_str());
  return false;
}

// A global code, data or untyped symbol with a name. An undefined one is a
// reference of an object to another file and defines nothing: counting it
// would report a vector that a vector table merely uses as a conflict.
bool CountsAsDefinition(const formats::Elf32SymbolEntry& s) {
  const uint8_t type = s.Type();
  return s.Binding() == formats::STB_GLOBAL && !s.name.empty() &&
         s.symbol.shndx != formats::SHN_UNDEF &&
         (type == formats::STT_NOTYPE || type == formats::STT_OBJECT || type == formats::STT_FUNC);
}

}  // namespace

bool ScanInput(const std::string& path, std::span<const uint8_t> bytes, const VectorTable& table,
               Definers& definers, std::string& err) {
  static const char kBadHeader[] = "*** ERROR : Invalid file header of %s\n";
  formats::Elf32Header h;
  if (!formats::ReadElf32Header(bytes, h, nullptr)) return Refuse(err, kBadHeader, path);
  if ((h.type != formats::ET_REL && h.type != formats::ET_EXEC) ||
      h.machine != formats::EM_QENTRA || h.version != formats::EV_CURRENT ||
      h.shstrndx == formats::SHN_UNDEF)
    return Refuse(err, kBadHeader, path);
  // Section tables that lie outside the file make the header's fields wrong.
  formats::Elf32Reader elf;
  if (!elf.Parse(bytes)) return Refuse(err, kBadHeader, path);
  if (h.type == formats::ET_REL) definers.relocatable = true;

  const formats::Elf32Section* symtab = elf.FindSectionByType(formats::SHT_SYMTAB);
  if (!symtab) return Refuse(err, "*** ERROR : No SYMTAB section found in %s\n", path);
  std::vector<formats::Elf32SymbolEntry> symbols;
  if (!elf.ReadSymbols(*symtab, symbols)) return Refuse(err, "*** ERROR : Fail to read %s\n", path);

  const std::string file_name = platform::FileNameOf(path);
  for (const formats::Elf32SymbolEntry& s : symbols) {
    if (!CountsAsDefinition(s)) continue;
    for (int slot = 0; slot < kAllSlots; ++slot) {
      if (table.Slot(slot) == s.name) {
        definers.file[slot] = file_name;
        break;
      }
    }
  }
  return true;
}

}  // namespace vectora
