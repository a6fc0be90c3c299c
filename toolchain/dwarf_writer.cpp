#include "toolchain/dwarf_writer.h"

#include "formats/leb128.h"

namespace toolchain {

namespace {

void Put16(std::string& o, uint32_t v) {
  o.push_back(static_cast<char>(v));
  o.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& o, uint32_t v) {
  Put16(o, v & 0xFFFF);
  Put16(o, v >> 16);
}
void PutString(std::string& o, const std::string& s) {
  o += s;
  o.push_back('\0');
}
void Patch32(std::string& o, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) o[at + i] = static_cast<char>(v >> (8 * i));
}

enum : uint8_t {
  kTagCompileUnit = 0x11,
  kAtName = 0x03,
  kAtStmtList = 0x10,
  kAtLowPc = 0x11,
  kAtHighPc = 0x12,
  kAtLanguage = 0x13,
  kAtCompDir = 0x1B,
  kAtProducer = 0x25,
  kFormAddr = 0x01,
  kFormData2 = 0x05,
  kFormData4 = 0x06,
  kFormString = 0x08,
  kLnsCopy = 1,
  kLnsAdvancePc = 2,
  kLnsAdvanceLine = 3,
  kLnsSetFile = 4,
  kLneEndSequence = 1,
  kLneSetAddress = 2,
};

}  // namespace

std::string CompileUnitAbbrev(bool has_lines) {
  std::string a;
  auto attr = [&](uint8_t at, uint8_t form) {
    a.push_back(static_cast<char>(at));
    a.push_back(static_cast<char>(form));
  };
  a.push_back(1);  // code
  a.push_back(kTagCompileUnit);
  a.push_back(0);  // no children
  if (has_lines) {
    attr(kAtStmtList, kFormData4);
    attr(kAtLowPc, kFormAddr);
    attr(kAtHighPc, kFormAddr);
  }
  attr(kAtName, kFormString);
  attr(kAtCompDir, kFormString);
  attr(kAtProducer, kFormString);
  attr(kAtLanguage, kFormData2);
  attr(0, 0);
  a.push_back(0);  // end of the table
  return a;
}

void AppendCompileUnit(std::string& info, uint32_t abbrev_offset, const CompileUnitInfo& cu) {
  size_t start = info.size();
  Put32(info, 0);  // unit_length, patched below
  Put16(info, 2);  // version
  Put32(info, abbrev_offset);
  info.push_back(4);  // address size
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
  Patch32(out, header_length_at, static_cast<uint32_t>(out.size() - header_start));

  for (const auto& seq : sequences) {
    if (seq.rows.empty()) continue;
    uint32_t address = seq.rows.front().address;
    uint32_t file = 1;
    int64_t line = 1;
    out.push_back(0);
    formats::AppendUleb128(out, 5);
    out.push_back(kLneSetAddress);
    Put32(out, address);
    for (const auto& row : seq.rows) {
      if (row.file != file) {
        out.push_back(kLnsSetFile);
        formats::AppendUleb128(out, row.file);
        file = row.file;
      }
      if (row.line != line) {
        out.push_back(kLnsAdvanceLine);
        formats::AppendSleb128(out, static_cast<int64_t>(row.line) - line);
        line = row.line;
      }
      if (row.address != address) {
        out.push_back(kLnsAdvancePc);
        formats::AppendUleb128(out, row.address - address);
        address = row.address;
      }
      out.push_back(kLnsCopy);
    }
    if (seq.end != address) {
      out.push_back(kLnsAdvancePc);
      formats::AppendUleb128(out, seq.end - address);
    }
    out.push_back(0);
    formats::AppendUleb128(out, 1);
    out.push_back(kLneEndSequence);
  }
  Patch32(out, start, static_cast<uint32_t>(out.size() - start - 4));
}

}  // namespace toolchain
