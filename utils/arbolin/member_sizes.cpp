/*
 * Finds one object in an ar library and lists the sizes of its allocated sections and common
 * symbols as text for the report. ReadMemberSizes takes the object's name out of a node name and
 * loads the library, MemberSizesFromArchive walks the archive's headers to that member, and
 * ObjectSizes parses its ELF data. A failure comes back as an error text in place of the sizes, so
 * the report goes on and shows it between the member's braces. Nothing is kept between calls: the
 * library is read again for each member asked for.
 */
#include "utils/arbolin/member_sizes.h"

#include <cstring>
#include <string_view>

#include "formats/elf32.h"
#include "formats/elf32_reader.h"
#include "ide/regex/myreg.h"
#include "platform/file.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace arbolin {
namespace {

constexpr size_t kHeaderSize = 60;
constexpr uint64_t kMaxLibrary = uint64_t{1} << 30;

const char kBadLibrary[] = "-- ERROR : Invalid library file format --";
const char kBadObject[] = "-- ERROR : Invalid object file format --";

// A view of the same bytes, valid as long as the caller's buffer.
std::string_view Text(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A decimal field of an archive header; false when it holds anything else.
bool Decimal(std::string_view field, uint64_t& value) {
  value = 0;
  size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  size_t digits = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i, ++digits) {
    value = value * 10 + static_cast<uint64_t>(field[i] - '0');
    // The bound keeps the next multiplication by ten well inside 64 bits, however many digits
    // follow.
    if (value > (uint64_t{1} << 40)) return false;
  }
  while (i < field.size() && field[i] == ' ') ++i;
  // Blanks may stand around the digits but not between them, and a field of blanks alone fails.
  return digits > 0 && i == field.size();
}

std::string ObjectSizes(std::span<const uint8_t> object) {
  formats::Elf32Header h;
  if (object.size() < formats::kElf32HeaderSize || !formats::ReadElf32Header(object, h, nullptr) ||
      h.type != formats::ET_REL || h.machine != formats::EM_QENTRA || h.version != 1)
    return kBadObject;
  formats::Elf32Reader reader;
  if (!reader.Parse(object)) return kBadObject;
  std::string text;
  const formats::Elf32Section* symtab = nullptr;
  for (const auto& s : reader.Sections()) {
    const auto& sh = s.header;
    // Sections without the ALLOC flag, such as debug data, take no room in the program and are
    // left out, as are empty ones.
    if ((sh.type == formats::SHT_PROGBITS || sh.type == formats::SHT_NOBITS) &&
        (sh.flags & formats::SHF_ALLOC) && sh.size > 0)
      platform::StrAppendf(text, " %s=%ubyte", s.name.c_str(), sh.size);
    if (sh.type == formats::SHT_SYMTAB) symtab = &s;  // the last one counts
  }
  if (symtab != nullptr) {
    std::vector<formats::Elf32SymbolEntry> symbols;
    if (!reader.ReadSymbols(*symtab, symbols)) return kBadObject;
    // Common symbols have no section yet, so their sizes are summed from the symbol table: sizes 4
    // and 8 give " COMMON=12byte".
    uint64_t common = 0;
    for (const auto& sym : symbols)
      if (sym.symbol.shndx == formats::SHN_COMMON) common += sym.symbol.size;
    if (common > 0)
      platform::StrAppendf(text, " COMMON=%llubyte", static_cast<unsigned long long>(common));
  }
  // Each entry starts with a blank; this one evens out the end, as in "{ .text=120byte }", while
  // no entries leave "{}".
  if (!text.empty()) text += ' ';
  return text;
}

}  // namespace

std::string MemberSizesFromArchive(const std::string& member, std::span<const uint8_t> archive) {
  if (archive.size() < 8 || Text(archive.subspan(0, 8)) != "!<arch>\n") return kBadLibrary;
  std::string_view long_names;
  size_t pos = 8;
  // The position stays within the archive, so the subtraction cannot wrap; a rest shorter than a
  // header ends the walk.
  while (archive.size() - pos >= kHeaderSize) {
    std::string_view header = Text(archive.subspan(pos, kHeaderSize));
    if (header.substr(58, 2) != "`\n") return kBadLibrary;
    uint64_t size = 0;
    if (!Decimal(header.substr(48, 10), size) || size > archive.size() - pos - kHeaderSize)
      return kBadLibrary;
    std::span<const uint8_t> data = archive.subspan(pos + kHeaderSize, static_cast<size_t>(size));
    pos += kHeaderSize + static_cast<size_t>(size);
    // Headers start at even offsets: a member of 5 bytes whose header is at 8 ends at 73, and the
    // next header is at 74. At the archive's end there may be no padding byte to skip.
    if (pos % 2 != 0 && pos < archive.size()) ++pos;

    std::string_view field = header.substr(0, 16);
    std::string_view name;
    if (field.starts_with("//")) {
      long_names = Text(data);
      continue;
    }
    if (field.starts_with("/ ")) continue;  // the symbol index
    uint64_t at = 0;
    // A field such as "/18" gives an offset into the long name table, where the name runs up to a
    // slash or newline. The table must come earlier in the archive, since until then the view is
    // empty and such entries are passed over.
    if (field.size() > 1 && field[0] == '/' && Decimal(field.substr(1), at)) {
      if (at >= long_names.size()) continue;  // names nothing: not the member wanted
      name = long_names.substr(static_cast<size_t>(at));
      name = name.substr(0, name.find_first_of("/\n"));
    } else {
      // A short name ends at its slash, "bar.o/" giving "bar.o"; without a slash the padding
      // blanks are removed instead.
      name = field.substr(0, field.find('/'));
      if (field.find('/') == std::string_view::npos)
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    }
    // The first member of that name is taken, in any case of letters.
    if (name.size() == member.size() && platform::EqualsNoCase(name, member))
      return ObjectSizes(data);
  }
  return "-- ERROR : Object file not found in library --";
}

std::string ReadMemberSizes(const std::string& node_name, const std::string& library_path) {
  MYREG* pattern = MyRegCompile(
      "^([^\"*<>?|\\\\/:]+\\.[a-z]{1,3})\\([^\"*<>?|\\\\/:]+\\.a\\)$", true);
  std::string member;
  const bool named = MyRegSearch(1, pattern, node_name, &member);
  // Freed ahead of the returns below, so each of them leaves no pattern behind.
  MyRegFree(pattern);
  if (!named) return "-- ERROR : Invalid object name --";
  if (!platform::IsRegularFile(library_path)) return "-- ERROR : Fail to open library file --";
  std::string bytes;
  if (!platform::ReadWholeFile(library_path, bytes, nullptr, kMaxLibrary))
    return "-- ERROR : Fail to read library file --";
  // The archive is viewed inside the local buffer; the result is a string of its own and outlives
  // it.
  return MemberSizesFromArchive(
      member, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

}  // namespace arbolin
