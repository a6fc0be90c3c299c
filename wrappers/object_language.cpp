/*
 * Finds out from an object file which language it was compiled from, or which chip an option
 * object names. ReadObjectInfo loads the file and ReadObjectBytes sorts it: an .opt object is
 * first searched for its chip block, and what yields none goes on to ReadDwarfLanguage, which
 * walks the DWARF entries up to the first compile unit with a language. Once the header shows a
 * relocatable object, trouble further in is not an error: the result is assembler, with the reason
 * in the note.
 */
#include "wrappers/object_language.h"

#include <map>
#include <vector>

#include "formats/chip_info.h"
#include "formats/cursor.h"
#include "formats/dwarf_codes.h"
#include "formats/dwarf_forms.h"
#include "formats/elf32_reader.h"
#include "formats/leb128.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"

namespace wrappers {

namespace {

struct AttributeSpec {
  uint64_t name;
  uint64_t form;
};
// The layout of one kind of debugging entry. The attributes must keep their order, because the
// values in .debug_info follow it and carry neither names nor forms of their own.
struct Abbreviation {
  uint64_t tag = 0;
  std::vector<AttributeSpec> attributes;
};
using AbbrevTable = std::map<uint64_t, Abbreviation>;

int Fail(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return -1;
}

// The abbreviation table that starts at `offset`, up to its terminating
// zero code.
bool ReadAbbrevTable(std::span<const uint8_t> abbrev, uint64_t offset, AbbrevTable& table) {
  // An offset equal to the size is refused too, as it leaves no byte even for the terminating
  // code.
  if (offset >= abbrev.size()) return false;
  formats::ByteCursor cur(abbrev);
  cur.Seek(static_cast<size_t>(offset));
  for (;;) {
    uint64_t code = formats::ReadUleb128(cur);
    if (!cur.Ok()) return false;
    if (code == 0) return true;
    Abbreviation a;
    a.tag = formats::ReadUleb128(cur);
    cur.U8();  // children flag: the walk is flat
    for (;;) {
      uint64_t name = formats::ReadUleb128(cur);
      uint64_t form = formats::ReadUleb128(cur);
      if (!cur.Ok()) return false;
      // Only a pair of zeros ends the attribute list; a single zero is kept as part of an
      // attribute.
      if (name == 0 && form == 0) break;
      a.attributes.push_back({name, form});
    }
    // If a code is defined twice, emplace keeps the first definition.
    table.emplace(code, std::move(a));
  }
}

// Reads one attribute value; a constant form's value lands in `value`.
// False for an unknown form or data past the unit. Every other form is
// passed over as the suite's other DWARF readers pass over it, a
// DW_FORM_ref_addr at the unit's size for it.
bool ReadForm(formats::ByteCursor& cur, uint64_t form, uint8_t address_size, uint8_t ref_addr_size,
              uint64_t& value, bool& constant) {
  constant = false;
  value = 0;
  form = formats::ResolveDwarfForm(cur, form);
  switch (form) {
    case DW_FORM_data1:
      value = cur.U8();
      constant = true;
      break;
    case DW_FORM_data2:
      value = cur.U16le();
      constant = true;
      break;
    case DW_FORM_data4:
      value = cur.U32le();
      constant = true;
      break;
    case DW_FORM_data8:
      value = cur.U64le();
      constant = true;
      break;
    case DW_FORM_sdata:
      value = static_cast<uint64_t>(formats::ReadSleb128(cur));
      constant = true;
      break;
    case DW_FORM_udata:
      value = formats::ReadUleb128(cur);
      constant = true;
      break;
    default:
      return formats::SkipDwarfValue(cur, form, address_size, ref_addr_size);
  }
  // The cursor remembers a read past its end, so one test here covers all the constant forms.
  return cur.Ok();
}

// Codes other than these three count as assembler, those of other compiled languages included.
int LanguageOf(uint64_t value) {
  if (value == DW_LANG_C89 || value == DW_LANG_C) return kLanguageC;
  if (value == DW_LANG_C_plus_plus) return kLanguageCxx;
  return kLanguageAssembler;
}

}  // namespace

int ReadDwarfLanguage(std::span<const uint8_t> debug_info, std::span<const uint8_t> debug_abbrev,
                      std::string* why) {
  formats::ByteCursor units(debug_info);
  // A unit header takes 11 bytes: 4 of length, then 2 of version, 4 of abbreviation offset and 1
  // of address size. So 12 is the least that leaves room for an entry. The length does not count
  // its own 4 bytes, hence the lower bound of 7 below.
  while (units.Remaining() >= 12) {
    uint32_t length = units.U32le();
    if (length < 7 || length > units.Remaining()) {
      return Fail(why, "compile unit length outside .debug_info");
    }
    // A cursor over this unit alone, so that a damaged entry fails at the unit's end and does not
    // read on into the next one.
    formats::ByteCursor unit = units.Sub(length);
    uint16_t version = unit.U16le();
    uint32_t abbrev_offset = unit.U32le();
    uint8_t address_size = unit.U8();
    if (version != 2) return Fail(why, "DWARF version other than 2");
    if (address_size != 1 && address_size != 2 && address_size != 4 && address_size != 8) {
      return Fail(why, "bad address size in a compile unit");
    }
    const uint8_t ref_addr_size = formats::DwarfRefAddrSize(version, address_size);
    // Abbreviation codes have a meaning only within the table their unit points to, so each unit
    // reads its own.
    AbbrevTable table;
    if (!ReadAbbrevTable(debug_abbrev, abbrev_offset, table)) {
      return Fail(why, "abbreviation table outside .debug_abbrev");
    }
    while (!unit.AtEnd()) {
      uint64_t code = formats::ReadUleb128(unit);
      if (!unit.Ok()) return Fail(why, "truncated debugging entry");
      // A zero code closes a list of children and has no attributes.
      if (code == 0) continue;
      auto it = table.find(code);
      if (it == table.end()) return Fail(why, "unknown abbreviation code");
      const Abbreviation& a = it->second;
      // Every value has to be read, wanted or not, because only its form tells where the next one
      // starts.
      for (const AttributeSpec& attribute : a.attributes) {
        uint64_t value = 0;
        bool constant = false;
        if (!ReadForm(unit, attribute.form, address_size, ref_addr_size, value, constant)) {
          return Fail(why, "unknown attribute form or value past the unit");
        }
        if (a.tag == DW_TAG_compile_unit && attribute.name == DW_AT_language) {
          // The first language found decides and later units are not read. A language stored in a
          // form that is not constant counts as assembler.
          return constant ? LanguageOf(value) : kLanguageAssembler;
        }
      }
    }
  }
  return Fail(why, "no compile unit carries a language");
}

ObjectInfo ReadObjectBytes(const std::string& path, std::span<const uint8_t> bytes) {
  ObjectInfo info;
  info.result = kNotAnObject;
  formats::Elf32Header header;
  if (!formats::ReadElf32Header(bytes, header, nullptr) || header.type != formats::ET_REL) {
    info.note = "not an ELF relocatable object";
    return info;
  }
  formats::Elf32Reader elf;
  bool parsed = elf.Parse(bytes);
  if (parsed && platform::EqualsNoCase(platform::SplitPath(path).ext, ".opt")) {
    // Sections from 1 on, as the option object's writer lays them out.
    for (size_t i = 1; i < elf.Sections().size(); ++i) {
      const formats::Elf32Section& s = elf.Sections()[i];
      if (!platform::EqualsNoCase(s.name, formats::kUserOptionSection)) continue;
      // A section with the right name but another size ends the search, and the file is then
      // handled like an ordinary object.
      if (s.header.size != formats::kChipInfoSize) break;
      std::span<const uint8_t> block = elf.SectionData(s);
      if (block.size() != formats::kChipInfoSize) break;
      // The text up to its NUL, or to the block's end.
      for (size_t j = formats::kChipName; j < block.size() && block[j] != 0; ++j) {
        info.chip_name.push_back(static_cast<char>(block[j]));
      }
      info.chip_option = true;
      // DetectTargetLanguage skips negative results before it looks at chip_option, so a language
      // has to stand here for the chip name to be used.
      info.result = kLanguageAssembler;
      return info;
    }
  }
  if (!parsed) {
    info.note = elf.Error();
    info.result = kLanguageAssembler;
    return info;
  }
  const formats::Elf32Section* debug_info = elf.FindSection(".debug_info");
  const formats::Elf32Section* debug_abbrev = elf.FindSection(".debug_abbrev");
  if (!debug_info || !debug_abbrev) {
    info.note = "no .debug_info and .debug_abbrev";
    info.result = kLanguageAssembler;
    return info;
  }
  int language = ReadDwarfLanguage(elf.SectionData(*debug_info), elf.SectionData(*debug_abbrev),
                                   &info.note);
  // A failed search must not pass on its -1, or LinkDriver would ignore the object and could not
  // name the output after it.
  info.result = language < 0 ? kLanguageAssembler : language;
  return info;
}

ObjectInfo ReadObjectInfo(const std::string& path) {
  ObjectInfo info;
  // Arguments that name no existing file, as options normally do, come back with ObjectInfo's
  // initial values and no note.
  if (!platform::FileExists(path)) return info;
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes, &info.note, kMaxObjectSize)) {
    info.result = kNotAnObject;
    return info;
  }
  return ReadObjectBytes(path, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

}  // namespace wrappers
