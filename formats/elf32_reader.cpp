/*
 * Parses an ELF32 file held in memory into a header, segments and named sections, and reads
 * symbols on request. Start() resets the state and reads the header, then the table readers use
 * its offsets and counts. Sections that occupy file bytes are range-checked as their headers are
 * read, and SectionData() later relies on that. Spans and name views point into the caller's
 * bytes, and section pointers into sections_, so another parse makes those pointers invalid. The
 * first failure stops a parse and leaves its reason in error_.
 */
#include "formats/elf32_reader.h"

#include <cstring>

#include "formats/cursor.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace formats {

namespace {

// Comparing size with what is left avoids a sum that could wrap; an empty range at the very end
// passes, as with offset 100, size 0, total 100.
bool RangeInside(uint64_t offset, uint64_t size, size_t total) {
  return offset <= total && size <= total - offset;
}

// A NUL-terminated name at `offset` of a string table; false when the offset
// lies outside it or no NUL ends the name inside it.
bool StringViewAt(std::span<const uint8_t> table, uint32_t offset, std::string_view& out) {
  if (offset >= table.size()) return false;
  const auto* start = table.data() + offset;
  // The search stops at the table's end, so a missing terminator cannot lead into the bytes that
  // follow.
  const void* nul = std::memchr(start, 0, table.size() - offset);
  if (!nul) return false;
  out = std::string_view(reinterpret_cast<const char*>(start),
                         static_cast<size_t>(static_cast<const uint8_t*>(nul) - start));
  return true;
}

bool StringAt(std::span<const uint8_t> table, uint32_t offset, std::string& out) {
  std::string_view view;
  if (!StringViewAt(table, offset, view)) return false;
  out.assign(view);
  return true;
}

}  // namespace

namespace {

// The header's fields as ELF32 little-endian; only the size and the magic
// are checked.
bool ReadHeaderFields(std::span<const uint8_t> bytes, Elf32Header& h, std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    return false;
  };
  if (bytes.size() < kElf32HeaderSize) return fail("file too short for an ELF header");
  if (std::memcmp(bytes.data(), kElfMagic, 4) != 0) return fail("not an ELF file");
  ByteCursor c(bytes);
  auto ident = c.Bytes(16);
  std::memcpy(h.ident, ident.data(), 16);
  h.type = c.U16le();
  h.machine = c.U16le();
  h.version = c.U32le();
  h.entry = c.U32le();
  h.phoff = c.U32le();
  h.shoff = c.U32le();
  h.flags = c.U32le();
  h.ehsize = c.U16le();
  h.phentsize = c.U16le();
  h.phnum = c.U16le();
  h.shentsize = c.U16le();
  h.shnum = c.U16le();
  h.shstrndx = c.U16le();
  return c.Ok() || fail(c.Error());
}

}  // namespace

bool ReadElf32Header(std::span<const uint8_t> bytes, Elf32Header& h, std::string* error) {
  if (!ReadHeaderFields(bytes, h, error)) return false;
  // Bytes 4 and 5 exist because ReadHeaderFields required 52. The header stays filled in even when
  // the class or byte order is refused.
  const char* why = bytes[4] != ELFCLASS32 ? "not a 32-bit ELF file"
                    : bytes[5] != ELFDATA2LSB ? "not a little-endian ELF file"
                                              : nullptr;
  if (why && error) *error = why;
  return why == nullptr;
}

bool Elf32Reader::Fail(const std::string& reason, size_t offset) {
  error_ = platform::StrPrintf("%s (at offset 0x%zX)", reason.c_str(), offset);
  return false;
}

bool Elf32Reader::Start(std::span<const uint8_t> bytes, bool whole_header) {
  bytes_ = bytes;
  header_ = {};
  segments_.clear();
  // An earlier parse must not show through: ParseProgramHeaders() never fills sections_, so old
  // ones would otherwise remain.
  sections_.clear();
  error_.clear();
  std::string why;
  const bool read = whole_header ? ReadElf32Header(bytes, header_, &why)
                                 : ReadHeaderFields(bytes, header_, &why);
  return read || Fail(why, 0);
}

bool Elf32Reader::Parse(std::span<const uint8_t> bytes) {
  return Start(bytes, true) && ReadProgramHeaders() && ReadSectionHeaders();
}

bool Elf32Reader::ParseProgramHeaders(std::span<const uint8_t> bytes) {
  return Start(bytes, false) && ReadProgramHeaders();
}

bool Elf32Reader::ReadProgramHeaders() {
  // Tested before the entry size, since a file without segments may leave that 0.
  if (header_.phnum == 0) return true;
  // Larger entries are accepted: the size serves as the stride and only the first 32 bytes of each
  // are read. Offset 42 is where phentsize lies in the header.
  if (header_.phentsize < kElf32ProgramHeaderSize)
    return Fail("program header entry size too small", 42);
  // Both factors are uint16_t and would multiply as int, which 65535 * 65535 = 4294836225
  // overflows.
  uint64_t table = uint64_t{header_.phnum} * header_.phentsize;
  if (!RangeInside(header_.phoff, table, bytes_.size()))
    return Fail("program header table outside the file", header_.phoff);
  segments_.reserve(header_.phnum);
  for (uint32_t i = 0; i < header_.phnum; ++i) {
    size_t at = header_.phoff + size_t{i} * header_.phentsize;
    ByteCursor c(bytes_.subspan(at, kElf32ProgramHeaderSize));
    Elf32ProgramHeader p;
    p.type = c.U32le();
    p.offset = c.U32le();
    p.vaddr = c.U32le();
    p.paddr = c.U32le();
    p.filesz = c.U32le();
    p.memsz = c.U32le();
    p.flags = c.U32le();
    p.align = c.U32le();
    // A segment with no file bytes, such as purely zero-filled memory, may carry any offset.
    if (p.filesz && !RangeInside(p.offset, p.filesz, bytes_.size()))
      return Fail(platform::StrPrintf("segment %u lies outside the file", i), at);
    segments_.push_back(p);
  }
  return true;
}

bool Elf32Reader::ReadSectionHeaders() {
  if (header_.shoff == 0 || header_.shnum == 0) return true;
  if (header_.shentsize < kElf32SectionHeaderSize)
    return Fail("section header entry size too small", 46);
  uint64_t table = uint64_t{header_.shnum} * header_.shentsize;
  if (!RangeInside(header_.shoff, table, bytes_.size()))
    return Fail("section header table outside the file", header_.shoff);
  sections_.reserve(header_.shnum);
  for (uint32_t i = 0; i < header_.shnum; ++i) {
    size_t at = header_.shoff + size_t{i} * header_.shentsize;
    ByteCursor c(bytes_.subspan(at, kElf32SectionHeaderSize));
    Elf32Section s;
    s.index = i;
    auto& h = s.header;
    h.name = c.U32le();
    h.type = c.U32le();
    h.flags = c.U32le();
    h.addr = c.U32le();
    h.offset = c.U32le();
    h.size = c.U32le();
    h.link = c.U32le();
    h.info = c.U32le();
    h.addralign = c.U32le();
    h.entsize = c.U32le();
    // SHT_NOBITS sections take no file space, so their size may exceed the file.
    if (h.type != SHT_NOBITS && h.type != SHT_NULL && h.size &&
        !RangeInside(h.offset, h.size, bytes_.size()))
      return Fail(platform::StrPrintf("section %u lies outside the file", i), at);
    sections_.push_back(std::move(s));
  }
  if (header_.shstrndx == SHN_UNDEF) return true;
  if (header_.shstrndx >= sections_.size())
    return Fail("section-name table index out of range", 50);
  auto names = SectionData(sections_[header_.shstrndx]);
  // Names need a second pass because the string table may come after the sections it names.
  for (auto& s : sections_) {
    // The null section needs no name; any other section with name 0 still needs a NUL within the
    // table.
    if (s.header.name == 0 && s.index == 0) continue;
    if (!StringAt(names, s.header.name, s.name))
      return Fail(platform::StrPrintf("name of section %u outside its string table", s.index),
                  header_.shoff + size_t{s.index} * header_.shentsize);
  }
  return true;
}

const Elf32Section* Elf32Reader::FindSection(std::string_view name) const {
  for (const auto& s : sections_)
    if (s.index != 0 && platform::EqualsNoCase(s.name, name)) return &s;
  return nullptr;
}

const Elf32Section* Elf32Reader::FindSectionByType(uint32_t type) const {
  for (size_t i = 1; i < sections_.size(); ++i)
    if (sections_[i].header.type == type) return &sections_[i];
  return nullptr;
}

std::span<const uint8_t> Elf32Reader::SectionData(const Elf32Section& s) const {
  if (s.header.type == SHT_NOBITS || s.header.type == SHT_NULL || s.header.size == 0) return {};
  // Checked against the file when the headers were read.
  return bytes_.subspan(s.header.offset, s.header.size);
}

std::span<const uint8_t> Elf32Reader::SegmentData(const Elf32ProgramHeader& p) const {
  // Checked again because the header comes from the caller and may not be one of segments_.
  if (p.filesz == 0 || !RangeInside(p.offset, p.filesz, bytes_.size())) return {};
  return bytes_.subspan(p.offset, p.filesz);
}

bool Elf32Reader::VisitSymbols(const Elf32Section& symtab, const SymbolVisitor& visit) {
  // An entry size of 0 is taken as the standard 16.
  uint32_t entsize = symtab.header.entsize ? symtab.header.entsize : kElf32SymbolSize;
  if (entsize < kElf32SymbolSize) return Fail("symbol entry size too small", symtab.header.offset);
  if (symtab.header.link >= sections_.size())
    return Fail("symbol string table index out of range", symtab.header.offset);
  auto strings = SectionData(sections_[symtab.header.link]);
  auto data = SectionData(symtab);
  // A partial entry at the end is ignored: 40 bytes at 16 each give 2 symbols.
  size_t count = data.size() / entsize;
  for (size_t i = 0; i < count; ++i) {
    ByteCursor c(data.subspan(i * entsize, kElf32SymbolSize));
    Elf32Symbol symbol;
    symbol.name = c.U32le();
    symbol.value = c.U32le();
    symbol.size = c.U32le();
    symbol.info = c.U8();
    symbol.other = c.U8();
    symbol.shndx = c.U16le();
    std::string_view name;
    // Name 0 means no name and is not looked up, so unnamed symbols work even with an empty string
    // table.
    if (symbol.name != 0 && !StringViewAt(strings, symbol.name, name))
      return Fail(platform::StrPrintf("name of symbol %zu outside its string table", i),
                  symtab.header.offset + i * entsize);
    visit(static_cast<uint32_t>(i), symbol, name);
  }
  return true;
}

bool Elf32Reader::ReadSymbols(const Elf32Section& symtab, std::vector<Elf32SymbolEntry>& out) {
  out.clear();
  const uint32_t entsize = symtab.header.entsize ? symtab.header.entsize : kElf32SymbolSize;
  // A size below 16 skips the reservation and is left for VisitSymbols to report; the count comes
  // from real file bytes, so the reservation stays bounded.
  if (entsize >= kElf32SymbolSize) out.reserve(SectionData(symtab).size() / entsize);
  return VisitSymbols(symtab, [&](uint32_t index, const Elf32Symbol& symbol, std::string_view name) {
    // Copies the name, so the entries may outlive the file's bytes.
    out.push_back({index, std::string(name), symbol});
  });
}

bool Elf32Reader::ReadSymbols(std::vector<Elf32SymbolEntry>& out) {
  // Needed here for a file without a symbol table, where the other overload is not reached.
  out.clear();
  const Elf32Section* symtab = FindSectionByType(SHT_SYMTAB);
  return !symtab || ReadSymbols(*symtab, out);
}

}  // namespace formats
