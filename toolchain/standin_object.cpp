/*
 * Writes a relocatable ELF file that carries source text instead of machine code, and reads that
 * text back. WriteStandinObject stores the text in one section and the folder and name in a note,
 * then adds debug data and the unit's global symbols; ReadStandinSource uses only the text and the
 * note. Both functions depend on the same note layout, so a change to one must be made in the
 * other.
 */
#include "toolchain/standin_object.h"

#include "formats/cursor.h"
#include "formats/elf32_writer.h"
#include "toolchain/dwarf_writer.h"

namespace toolchain {

const char kProducer[] = "qentra-elf-gcc stand-in assembler";

namespace {

constexpr char kNoteName[] = "Qentra";
constexpr uint32_t kNoteTypeSource = 1;

// Low byte first: 0x12345678 is stored as 78 56 34 12.
void Put32(std::string& o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<char>(v >> (8 * i)));
}
void Pad4(std::string& o) {
  while (o.size() % 4) o.push_back('\0');
}

}  // namespace

std::string WriteStandinObject(const StandinSource& source, const AssemblyUnit& unit) {
  using namespace formats;
  Elf32Writer w(ET_REL);
  uint32_t src = w.AddSection(kStandinSourceSection, SHT_PROGBITS, 0, 0, source.text);

  std::string desc = source.comp_dir + '\0' + source.source_name + '\0';
  std::string note;
  // sizeof counts the terminating zero, so the size is 7, and Pad4 later fills the name to 8
  // bytes.
  Put32(note, sizeof kNoteName);
  Put32(note, static_cast<uint32_t>(desc.size()));
  Put32(note, kNoteTypeSource);
  note.append(kNoteName, sizeof kNoteName);
  Pad4(note);
  note += desc;
  Pad4(note);
  w.AddSection(kStandinNoteSection, SHT_NOTE, 0, 0, note, 4);

  CompileUnitInfo cu;
  cu.name = source.source_name;
  cu.comp_dir = source.comp_dir;
  cu.producer = kProducer;
  std::string info;
  AppendCompileUnit(info, 0, cu);
  w.AddSection(".debug_abbrev", SHT_PROGBITS, 0, 0, CompileUnitAbbrev(false));
  w.AddSection(".debug_info", SHT_PROGBITS, 0, 0, info);

  // Addresses exist only after the link: defined globals are listed against
  // the source section with value 0, undefined ones as undefined.
  for (const auto& [name, s] : unit.Symbols()) {
    if (!s.global) continue;
    uint8_t bind = s.weak ? STB_WEAK : STB_GLOBAL;
    w.AddSymbol(name, 0, 0, ElfStInfo(bind, s.type),
                s.defined ? static_cast<uint16_t>(src) : SHN_UNDEF);
  }
  return w.Write();
}

std::optional<StandinSource> ReadStandinSource(const formats::Elf32Reader& elf,
                                               std::string& error) {
  const formats::Elf32Section* src = elf.FindSection(kStandinSourceSection);
  // No error text is set here: nullopt alone means an ordinary object, nullopt with error set a
  // damaged note.
  if (!src) return std::nullopt;
  StandinSource out;
  auto text = elf.SectionData(*src);
  out.text.assign(text.begin(), text.end());
  if (const formats::Elf32Section* note = elf.FindSection(kStandinNoteSection)) {
    formats::ByteCursor c(elf.SectionData(*note));
    uint32_t namesz = c.U32le(), descsz = c.U32le();
    c.U32le();
    // Rounds up to the padding the writer adds: 7 becomes (7 + 3) & ~3 = 8.
    c.Skip((namesz + 3) & ~3u);
    formats::ByteCursor d = c.Sub(descsz);
    out.comp_dir = std::string(d.CString());
    out.source_name = std::string(d.CString());
    if (!c.Ok() || !d.Ok()) {
      error = "damaged stand-in note";
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace toolchain
