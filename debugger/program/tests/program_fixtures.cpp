/*
 * Builds test inputs in memory: DWARF line units, a chip information block, a small ELF program
 * and a two-record chip table. LineUnit calls append to directory, file and opcode buffers and can
 * be chained; Bytes then puts a header in front of the opcodes. Those bytes can serve as
 * debug_line for SyntheticProgram::Build, which also embeds the chip block and returns the
 * finished image.
 */
#include "debugger/program/tests/program_fixtures.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "formats/elf32_writer.h"
#include "formats/leb128.h"

namespace {

void U16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void U32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

// A file that cannot be opened gives an empty result, just as an empty file does.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

LineUnit& LineUnit::Dir(const std::string& d) {
  dirs_.push_back(d);
  return *this;
}
LineUnit& LineUnit::File(const std::string& name, int dir) {
  files_.push_back({name, dir});
  return *this;
}
LineUnit& LineUnit::SetAddress(uint32_t address) {
  // The explicit length 3 is needed because the literal starts with a NUL. The 5 counts the opcode
  // 2 and the four address bytes after it.
  program_ += std::string("\0\x05\x02", 3);
  U32(program_, address);
  return *this;
}
LineUnit& LineUnit::AdvanceLine(int64_t delta) {
  program_.push_back(3);
  formats::AppendSleb128(program_, delta);
  return *this;
}
LineUnit& LineUnit::AdvancePc(uint64_t delta) {
  program_.push_back(2);
  formats::AppendUleb128(program_, delta);
  return *this;
}
LineUnit& LineUnit::SetFile(uint64_t file) {
  program_.push_back(4);
  formats::AppendUleb128(program_, file);
  return *this;
}
LineUnit& LineUnit::Copy() {
  program_.push_back(1);
  return *this;
}
LineUnit& LineUnit::Special(int line_delta, int address_delta) {
  // Packs both steps into one opcode using the line_base, line_range and opcode_base that Bytes
  // writes: (1, 2) gives 4 + 24 + 13 = 41. line_delta must lie in -3 to 8 and the sum must not
  // exceed 255.
  program_.push_back(static_cast<char>((line_delta + 3) + 12 * address_delta + 13));
  return *this;
}
LineUnit& LineUnit::EndSequence() {
  // Ending a sequence resets the line state, so the next one has to set its address and file
  // again.
  program_ += std::string("\0\x01\x01", 3);
  return *this;
}
LineUnit& LineUnit::Raw(const std::string& bytes) {
  program_ += bytes;
  return *this;
}

std::string LineUnit::Bytes(uint16_t version) const {
  std::string header;
  header.push_back(1);     // minimum_instruction_length
  header.push_back(1);     // default_is_stmt
  header.push_back(-3);    // line_base
  header.push_back(12);    // line_range
  header.push_back(13);    // opcode_base
  header += std::string("\0\1\1\1\1\0\0\0\1\0\0\1", 12);
  for (const auto& d : dirs_) header += d + '\0';
  header.push_back(0);
  for (const auto& [name, dir] : files_) {
    header += name + '\0';
    formats::AppendUleb128(header, static_cast<uint64_t>(dir));
    header.push_back(0);
    header.push_back(0);
  }
  header.push_back(0);
  std::string unit;
  U16(unit, version);
  // Counts only what follows this field up to the opcodes, so version and the length itself stay
  // out.
  U32(unit, static_cast<uint32_t>(header.size()));
  unit += header + program_;
  std::string out;
  U32(out, static_cast<uint32_t>(unit.size()));
  return out + unit;
}

std::string ChipBlockBytes(const std::string& chip) {
  std::string b(256, '\0');
  std::memcpy(&b[0xC0], "CHIPINFORMATION", 16);
  // At most 48 bytes fit between 0xD0 and the block's end.
  std::memcpy(&b[0xD0], chip.data(), std::min<size_t>(chip.size(), 48));
  b[0xE0] = 16;
  b[0xE9] = 0x32;
  return b;
}

std::vector<uint8_t> SyntheticProgram::Build() const {
  using namespace formats;
  Elf32Writer w(ET_EXEC);
  std::string code(code_size, '\0');
  for (uint32_t i = 0; i < code_size; ++i) code[i] = static_cast<char>(0x11 + i);
  const uint32_t text =
      w.AddSection(".text", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 0x8000, code, 2);
  const uint32_t data =
      w.AddSection(".data", SHT_PROGBITS, SHF_ALLOC | SHF_WRITE, 0x100, std::string(data_size, '\x22'));
  const uint32_t chip_info =
      w.AddSection(".chip_info", SHT_PROGBITS, SHF_ALLOC, 0x7F00, ChipBlockBytes(chip));
  if (!debug_line.empty()) w.AddSection(line_section_name, SHT_PROGBITS, 0, 0, debug_line);
  for (const auto& [name, bytes] : extra_sections) w.AddSection(name, SHT_PROGBITS, 0, 0, bytes);
  if (with_symtab) {
    w.AddSymbol("", 0, 0, ElfStInfo(STB_LOCAL, STT_FILE), SHN_ABS);
    for (const auto& s : symbols) w.AddSymbol(s.name, s.value, 0, s.info, text);
  }
  Elf32ProgramHeader ph;
  ph.type = PT_LOAD;
  ph.paddr = ph.vaddr = 0x8000;
  ph.filesz = code_size;
  // A memsz above filesz reserves code memory that has no bytes in the file.
  ph.memsz = code_size + code_extra_memsz;
  ph.flags = PF_R | PF_X;
  w.AddSegment(ph, text);
  ph.paddr = ph.vaddr = 0x100;
  ph.filesz = ph.memsz = data_size;
  ph.flags = PF_R | PF_W;
  w.AddSegment(ph, data);
  ph.paddr = ph.vaddr = 0x7F00;
  ph.filesz = ph.memsz = 256;
  ph.flags = PF_R;
  w.AddSegment(ph, chip_info);
  const std::string image = w.Write();
  return {image.begin(), image.end()};
}

ChipTables TestChipTables(const std::string& companion) {
  ChipTables t;
  t.InstallBuiltIn();
  ChipRecord& r = t.records[1];
  r = t.records[0];
  std::strcpy(r.szName, "TQ71F000");
  std::strncpy(r.szSubName, companion.c_str(), sizeof r.szSubName - 1);
  std::strcpy(r.szChipList, "TQ71F000/TQ71F001/");
  // Code from 0x8000 plus this size ends at 0x10000.
  r.dwRomSize = 0x8000;
  t.count = 2;
  return t;
}
