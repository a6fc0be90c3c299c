/*
 * Encodes DWARF 2 sections by appending little-endian bytes to strings. Lengths that come before
 * their contents are written as zero and patched once the end is known. The abbreviation table and
 * the unit entry are two halves of one layout: both depend on has_lines and must list the same
 * attributes in the same order, or a reader takes one field for another.
 */
#include "toolchain/dwarf_writer.h"

#include "formats/dwarf_codes.h"
#include "formats/leb128.h"

namespace toolchain {

namespace {

void Put16(std::string& o, uint32_t v) {
  o.push_back(static_cast<char>(v));
  o.push_back(static_cast<char>(v >> 8));
}
// The low half goes first: 0x8000 becomes the bytes 00 80 00 00.
void Put32(std::string& o, uint32_t v) {
  Put16(o, v & 0xFFFF);
  Put16(o, v >> 16);
}
void PutString(std::string& o, const std::string& s) {
  o += s;
  o.push_back('\0');
}
// Overwrites in place, so the four bytes at `at` must already exist.
void Patch32(std::string& o, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) o[at + i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

std::string CompileUnitAbbrev(bool has_lines) {
  std::string a;
  // Attribute and form codes are ULEB128 numbers; one byte each is enough because all codes used
  // here are below 0x80.
  auto attr = [&](uint8_t at, uint8_t form) {
    a.push_back(static_cast<char>(at));
    a.push_back(static_cast<char>(form));
  };
  a.push_back(1);  // code
  a.push_back(DW_TAG_compile_unit);
  a.push_back(0);  // no children
  if (has_lines) {
    attr(DW_AT_stmt_list, DW_FORM_data4);
    attr(DW_AT_low_pc, DW_FORM_addr);
    attr(DW_AT_high_pc, DW_FORM_addr);
  }
  attr(DW_AT_name, DW_FORM_string);
  attr(DW_AT_comp_dir, DW_FORM_string);
  attr(DW_AT_producer, DW_FORM_string);
  attr(DW_AT_language, DW_FORM_data2);
  // A pair of zeros ends the attribute list of this entry.
  attr(0, 0);
  a.push_back(0);  // end of the table
  return a;
}

void AppendCompileUnit(std::string& info, uint32_t abbrev_offset, const CompileUnitInfo& cu) {
  // `info` may already hold earlier units, so lengths are counted from here.
  size_t start = info.size();
  Put32(info, 0);  // unit_length, patched below
  Put16(info, 2);  // version
  Put32(info, abbrev_offset);
  info.push_back(4);  // address size
  // The abbreviation code, matching the 1 that CompileUnitAbbrev writes.
  formats::AppendUleb128(info, 1);
  if (cu.has_lines) {
    Put32(info, cu.stmt_list);
    Put32(info, cu.low_pc);
    Put32(info, cu.high_pc);
  }
  PutString(info, cu.name);
  PutString(info, cu.comp_dir);
  PutString(info, cu.producer);
  Put16(info, cu.language);
  // unit_length does not count its own four bytes, hence the 4 taken off.
  Patch32(info, start, static_cast<uint32_t>(info.size() - start - 4));
}

void AppendLineProgram(std::string& out, const std::vector<std::string>& files,
                       const std::vector<LineSequence>& sequences) {
  size_t start = out.size();
  Put32(out, 0);  // unit_length
  Put16(out, 2);  // version
  size_t header_length_at = out.size();
  Put32(out, 0);
  size_t header_start = out.size();
  out.push_back(1);  // minimum_instruction_length: data in code may be odd-sized
  out.push_back(1);  // default_is_stmt
  out.push_back(static_cast<char>(-5));  // line_base
  out.push_back(14);                     // line_range
  // Opcodes 1 to 9 are standard, so the length table below must have exactly 9 entries.
  out.push_back(10);                     // opcode_base
  static const uint8_t kStandardLengths[9] = {0, 1, 1, 1, 1, 0, 0, 0, 1};
  for (uint8_t n : kStandardLengths) out.push_back(static_cast<char>(n));
  out.push_back(0);  // no include directories: names are as the sources gave them
  for (const auto& f : files) {
    PutString(out, f);
    out.push_back(0);  // directory 0: the compile directory
    out.push_back(0);  // time
    out.push_back(0);  // length
  }
  out.push_back(0);
  // header_length runs from just after its own field to the first opcode, so a reader can find the
  // program.
  Patch32(out, header_length_at, static_cast<uint32_t>(out.size() - header_start));

  for (const auto& seq : sequences) {
    // An empty sequence has no first address to start from.
    if (seq.rows.empty()) continue;
    // These three mirror the reader's registers. File and line start at 1 in every sequence, as
    // end_sequence resets them.
    uint32_t address = seq.rows.front().address;
    uint32_t file = 1;
    int64_t line = 1;
    out.push_back(0);
    // The length 5 covers the opcode byte and the four address bytes.
    formats::AppendUleb128(out, 5);
    out.push_back(DW_LNE_set_address);
    Put32(out, address);
    for (const auto& row : seq.rows) {
      if (row.file != file) {
        out.push_back(DW_LNS_set_file);
        formats::AppendUleb128(out, row.file);
        file = row.file;
      }
      if (row.line != line) {
        out.push_back(DW_LNS_advance_line);
        // The step is signed, since lines may go back: from 12 to 10 is -2.
        formats::AppendSleb128(out, static_cast<int64_t>(row.line) - line);
        line = row.line;
      }
      if (row.address != address) {
        out.push_back(DW_LNS_advance_pc);
        // This step is unsigned, so addresses must not fall within a sequence. It counts bytes, as
        // the minimum instruction length is 1.
        formats::AppendUleb128(out, row.address - address);
        address = row.address;
      }
      out.push_back(DW_LNS_copy);
    }
    // Moves to the address after the last byte, so that the last row covers its full range.
    if (seq.end != address) {
      out.push_back(DW_LNS_advance_pc);
      formats::AppendUleb128(out, seq.end - address);
    }
    out.push_back(0);
    formats::AppendUleb128(out, 1);
    out.push_back(DW_LNE_end_sequence);
  }
  Patch32(out, start, static_cast<uint32_t>(out.size() - start - 4));
}

}  // namespace toolchain
