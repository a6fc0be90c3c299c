/*
 * Collects sections, symbols and segments in memory and turns them into one ELF32 image in Write.
 * The Add calls append to the member lists, and Write works on a copy of the sections, so it
 * leaves the writer unchanged and can be called again. Write appends the generated tables, places
 * the data, which fixes the offsets, and only then encodes the headers that quote them. Section
 * indexes are 1-based, as index 0 is the null section, which is written but not stored.
 */
#include "formats/elf32_writer.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace formats {

namespace {

// Least significant byte first, as ELFDATA2LSB in the file header promises: 0x1234 becomes 34 12.
// Put32 keeps that order by writing its low half first.
void Put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v));
  out.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v));
  Put16(out, static_cast<uint16_t>(v >> 16));
}
void Pad(std::string& out, uint32_t align) {
  // An alignment of 0 or 1 adds nothing, and the test also keeps 0 away from the modulo. With 5
  // bytes and an alignment of 4, three zero bytes follow.
  if (align > 1)
    while (out.size() % align) out.push_back('\0');
}

// A string table in which every name is added once, and a name that ends
// one already there is that one's tail. Every tail is indexed, so a name is
// found without searching the table (which made a link of 100,000 labels
// take minutes); the offsets are those of a search from the start.
class StringTable {
 public:
  // The leading NUL makes offset 0 the empty name, which Add returns without a lookup.
  StringTable() : data_(1, '\0') {}
  uint32_t Add(const std::string& s) {
    if (s.empty()) return 0;
    if (auto at = tails_.find(s); at != tails_.end()) return at->second;
    auto offset = static_cast<uint32_t>(data_.size());
    data_ += s;
    data_.push_back('\0');
    // After "main" is added at offset 1 the tails are main 1, ain 2, in 3 and n 4, so a later "in"
    // gets 3 without new bytes. Adding "domain" next appends it at 6, and emplace keeps the older
    // offset 1 for "main".
    for (size_t k = 0; k < s.size(); ++k) tails_.emplace(s.substr(k), offset + static_cast<uint32_t>(k));
    return offset;
  }
  const std::string& Data() const { return data_; }

 private:
  std::string data_;
  std::unordered_map<std::string, uint32_t> tails_;  // first offset of each name's tails
};

}  // namespace

Elf32Writer::Elf32Writer(uint16_t type, uint16_t machine) : type_(type), machine_(machine) {}

uint32_t Elf32Writer::AddSection(const std::string& name, uint32_t type, uint32_t flags,
                                 uint32_t addr, std::string data, uint32_t align, uint32_t link,
                                 uint32_t info, uint32_t entsize) {
  Section s;
  s.name = name;
  s.header.type = type;
  s.header.flags = flags;
  s.header.addr = addr;
  s.header.size = static_cast<uint32_t>(data.size());
  s.header.link = link;
  s.header.info = info;
  s.header.addralign = align ? align : 1;
  s.header.entsize = entsize;
  s.data = std::move(data);
  sections_.push_back(std::move(s));
  return static_cast<uint32_t>(sections_.size());
}

uint32_t Elf32Writer::AddNobitsSection(const std::string& name, uint32_t flags, uint32_t addr,
                                       uint32_t size, uint32_t align) {
  uint32_t index = AddSection(name, SHT_NOBITS, flags, addr, {}, align);
  // AddSection took a size of 0 from the empty data; the memory size goes in afterwards, and
  // LayOut leaves it alone for this type.
  sections_.back().header.size = size;
  return index;
}

void Elf32Writer::AddSymbol(const std::string& name, uint32_t value, uint32_t size, uint8_t info,
                            uint16_t shndx, uint8_t other) {
  Symbol s;
  s.name = name;
  s.symbol.value = value;
  s.symbol.size = size;
  s.symbol.info = info;
  s.symbol.other = other;
  s.symbol.shndx = shndx;
  symbols_.push_back(std::move(s));
}

void Elf32Writer::AddSegment(const Elf32ProgramHeader& ph, uint32_t section_index) {
  segments_.push_back({ph, section_index});
}

void Elf32Writer::AddSymbolTable(std::vector<Section>& sections) const {
  // The local symbols come first; the table's info names the first global.
  std::vector<Symbol> ordered = symbols_;
  std::stable_partition(ordered.begin(), ordered.end(),
                        [](const Symbol& s) { return ElfStBind(s.symbol.info) == STB_LOCAL; });
  // Starts at 1 for the null symbol that opens the table: with two locals, entries 1 and 2, the
  // first global is 3.
  uint32_t first_global = 1;
  for (const auto& s : ordered)
    if (ElfStBind(s.symbol.info) == STB_LOCAL) ++first_global;
  StringTable names;
  std::string table(kElf32SymbolSize, '\0');
  for (const auto& s : ordered) {
    Put32(table, names.Add(s.name));
    Put32(table, s.symbol.value);
    Put32(table, s.symbol.size);
    table.push_back(static_cast<char>(s.symbol.info));
    table.push_back(static_cast<char>(s.symbol.other));
    Put16(table, s.symbol.shndx);
  }
  // The index this table is about to get, counting the null section. The string table must be
  // pushed right after it, since the link below is the next index: with three sections before,
  // .symtab is 4 and links to 5.
  auto symtab_index = static_cast<uint32_t>(sections.size() + 1);
  Section symtab;
  symtab.name = ".symtab";
  symtab.header.type = SHT_SYMTAB;
  symtab.header.link = symtab_index + 1;
  symtab.header.info = first_global;
  symtab.header.addralign = 4;
  symtab.header.entsize = kElf32SymbolSize;
  symtab.data = std::move(table);
  sections.push_back(std::move(symtab));
  Section strtab;
  strtab.name = ".strtab";
  strtab.header.type = SHT_STRTAB;
  strtab.header.addralign = 1;
  strtab.data = names.Data();
  sections.push_back(std::move(strtab));
}

// Runs after AddSymbolTable so that .symtab and .strtab get names too, and pushes its own table
// last, where Headers expects it.
void Elf32Writer::AddSectionNames(std::vector<Section>& sections) {
  StringTable section_names;
  for (auto& s : sections) s.header.name = section_names.Add(s.name);
  Section shstrtab;
  shstrtab.name = ".shstrtab";
  shstrtab.header.type = SHT_STRTAB;
  shstrtab.header.addralign = 1;
  // The table's own name has to go in before its data is copied out below.
  shstrtab.header.name = section_names.Add(".shstrtab");
  shstrtab.data = section_names.Data();
  sections.push_back(std::move(shstrtab));
}

// The sections' data at their alignments after the room for the file and
// program headers; each section's header gets its offset and size.
std::string Elf32Writer::LayOut(std::vector<Section>& sections) const {
  // Sizes are taken from the data here, which also covers the generated tables, whose headers set
  // none.
  for (auto& s : sections)
    if (s.header.type != SHT_NOBITS) s.header.size = static_cast<uint32_t>(s.data.size());
  std::string out(kElf32HeaderSize, '\0');
  out.resize(out.size() + segments_.size() * kElf32ProgramHeaderSize, '\0');
  for (auto& s : sections) {
    if (s.header.type == SHT_NOBITS) {
      s.header.offset = static_cast<uint32_t>(out.size());
      continue;
    }
    Pad(out, s.header.addralign);
    s.header.offset = static_cast<uint32_t>(out.size());
    out += s.data;
  }
  Pad(out, 4);
  return out;
}

void Elf32Writer::AppendSectionHeaders(std::string& out, const std::vector<Section>& sections) {
  out.append(kElf32SectionHeaderSize, '\0');  // the null section
  for (const auto& s : sections) {
    const auto& h = s.header;
    Put32(out, h.name);
    Put32(out, h.type);
    Put32(out, h.flags);
    Put32(out, h.addr);
    Put32(out, h.offset);
    Put32(out, h.size);
    Put32(out, h.link);
    Put32(out, h.info);
    Put32(out, h.addralign);
    Put32(out, h.entsize);
  }
}

// The file header and the program headers, each segment at the offset of
// the section it names.
std::string Elf32Writer::Headers(const std::vector<Section>& sections, uint32_t shoff) const {
  std::string head;
  head.append(reinterpret_cast<const char*>(kElfMagic), 4);
  head.push_back(static_cast<char>(ELFCLASS32));
  head.push_back(static_cast<char>(ELFDATA2LSB));
  head.push_back(static_cast<char>(EV_CURRENT));
  head.append(9, '\0');
  Put16(head, type_);
  Put16(head, machine_);
  Put32(head, EV_CURRENT);
  Put32(head, entry_);
  Put32(head, segments_.empty() ? 0 : kElf32HeaderSize);
  Put32(head, shoff);
  Put32(head, flags_);
  Put16(head, kElf32HeaderSize);
  Put16(head, segments_.empty() ? 0 : kElf32ProgramHeaderSize);
  Put16(head, static_cast<uint16_t>(segments_.size()));
  Put16(head, kElf32SectionHeaderSize);
  Put16(head, static_cast<uint16_t>(sections.size() + 1));
  Put16(head, static_cast<uint16_t>(sections.size()));  // .shstrtab is last
  for (const auto& seg : segments_) {
    auto h = seg.header;
    // Index 1 names sections[0]. Index 0 or one past the end keeps the offset the caller put in
    // the header. Only the copy h is changed.
    if (seg.section >= 1 && seg.section <= sections.size())
      h.offset = sections[seg.section - 1].header.offset;
    Put32(head, h.type);
    Put32(head, h.offset);
    Put32(head, h.vaddr);
    Put32(head, h.paddr);
    Put32(head, h.filesz);
    Put32(head, h.memsz);
    Put32(head, h.flags);
    Put32(head, h.align);
  }
  return head;
}

std::string Elf32Writer::Write() const {
  std::vector<Section> sections = sections_;
  if (!symbols_.empty()) AddSymbolTable(sections);
  AddSectionNames(sections);
  std::string out = LayOut(sections);
  // Taken after LayOut's final padding and before the headers are appended, so it is the 4-aligned
  // start of the section header table.
  const auto shoff = static_cast<uint32_t>(out.size());
  AppendSectionHeaders(out, sections);
  const std::string head = Headers(sections, shoff);
  // Overwrites the zeros LayOut reserved. Headers must produce exactly that many bytes, one file
  // header plus one program header per segment, or it would run into the section data.
  std::memcpy(out.data(), head.data(), head.size());
  return out;
}

}  // namespace formats
