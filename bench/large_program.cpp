/*
 * Builds an ELF image in memory whose symbols, line table, debugging entries and optional frames
 * all describe the same evenly spaced functions. One Shape supplies the addresses, so the sections
 * agree with each other. The line table has to be made first: it records where each unit starts,
 * and the entry tree writes those offsets into its unit entries.
 */
#include "bench/large_program.h"

#include <string>

#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/tests/dwarf_fixtures.h"
#include "debugger/program/tests/program_fixtures.h"
#include "formats/elf32.h"
#include "formats/leb128.h"

namespace bench_support {

namespace {

// Units() divides by this and drops a remainder: 4,050 functions would give 40 units, and the last
// 50 would have symbols but no lines or entries.
constexpr uint32_t kPerUnit = 100;

// The program's shape: its functions share the code evenly.
struct Shape {
  uint32_t functions = kLargeFunctions;
  // Division binds before the mask, which rounds down to an even size: 458,752 / 4,000 gives 114,
  // while 4,100 functions would give 111, then 110.
  uint32_t per_function = kLargeCodeSize / kLargeFunctions & ~1u;
  uint32_t row_bytes = 2;

  uint32_t Units() const { return functions / kPerUnit; }
  uint32_t FunctionStart(uint32_t f) const { return 0x8000 + f * per_function; }
};

// Per row a line step, a column and the row; the unit offsets go to
// `offsets` for the units' statement lists.
std::string LineSection(const Shape& shape, std::vector<uint32_t>& offsets) {
  std::string out;
  for (uint32_t unit = 0; unit < shape.Units(); ++unit) {
    LineUnit u;
    u.Dir("src").File("module" + std::to_string(unit) + ".c", 1).File("module.h", 1);
    for (uint32_t f = unit * kPerUnit; f < (unit + 1) * kPerUnit; ++f) {
      u.SetAddress(shape.FunctionStart(f)).AdvanceLine(10);
      for (uint32_t i = 0; i < shape.per_function; i += shape.row_bytes) {
        std::string step = "\x03";
        // The line falls back by 3 where the byte offset leaves 6 modulo 7; with 2-byte rows that
        // is at offsets 6, 20, 34 and so on.
        formats::AppendSleb128(step, i % 7 == 6 ? -3 : 1);
        step += "\x05\x04\x01";  // set_column 4, copy
        // The row is emitted before the address advances, so the sequence ends at the function's
        // end: 57 rows of 2 bytes reach 114.
        u.Raw(step).AdvancePc(shape.row_bytes);
      }
      u.EndSequence();
    }
    offsets.push_back(static_cast<uint32_t>(out.size()));
    out += u.Bytes(3);
  }
  return out;
}

// An entry carries only its code, so the attribute order and forms here must match what
// InfoSection writes.
std::string Abbreviations() {
  return AbbrevTable({
      {1,
       DW_TAG_compile_unit,
       true,
       {{DW_AT_name, DW_FORM_string},
        {DW_AT_low_pc, DW_FORM_addr},
        {DW_AT_high_pc, DW_FORM_addr},
        {DW_AT_stmt_list, DW_FORM_data4}}},
      {2,
       DW_TAG_base_type,
       false,
       {{DW_AT_byte_size, DW_FORM_data1},
        {DW_AT_encoding, DW_FORM_data1},
        {DW_AT_name, DW_FORM_string}}},
      {3,
       DW_TAG_subprogram,
       true,
       {{DW_AT_name, DW_FORM_string},
        {DW_AT_external, DW_FORM_flag},
        {DW_AT_low_pc, DW_FORM_addr},
        {DW_AT_high_pc, DW_FORM_addr},
        {DW_AT_frame_base, DW_FORM_block1}}},
      {4,
       DW_TAG_formal_parameter,
       false,
       {{DW_AT_name, DW_FORM_string},
        {DW_AT_type, DW_FORM_ref4},
        {DW_AT_location, DW_FORM_block1}}},
      {5,
       DW_TAG_variable,
       false,
       {{DW_AT_name, DW_FORM_string},
        {DW_AT_type, DW_FORM_ref4},
        {DW_AT_location, DW_FORM_block1}}},
      {6,
       DW_TAG_variable,
       false,
       {{DW_AT_name, DW_FORM_string},
        {DW_AT_type, DW_FORM_ref4},
        {DW_AT_external, DW_FORM_flag},
        {DW_AT_location, DW_FORM_block1}}},
  });
}

std::string InfoSection(const Shape& shape, const std::vector<uint32_t>& line_offsets) {
  std::string out;
  for (uint32_t unit = 0; unit < shape.Units(); ++unit) {
    InfoUnit u(0);
    Bytes& b = u.Body();
    const uint32_t first = unit * kPerUnit;
    b.Uleb(1)
        .Str("module" + std::to_string(unit) + ".c")
        .U32(shape.FunctionStart(first))
        .U32(shape.FunctionStart(first + kPerUnit))
        .U32(line_offsets[unit]);
    // Read before the type is written, so it is the offset that later entries refer to.
    const uint32_t integer = u.Here();
    b.Uleb(2).U8(2).U8(5).Str("int");
    for (uint32_t f = first; f < first + kPerUnit; ++f) {
      // The global's location block is 3 bytes, an opcode and a 16-bit address; the modulo keeps
      // the highest address at 0x100 + 2 * 0x6FFF = 0xE0FE.
      const std::string n = std::to_string(f);
      // Globals from 0x100 on, two bytes each.
      b.Uleb(6).Str("global_" + n).U32(integer).U8(1).U8(3).U8(0x03).U16(0x100 + 2 * (f % 0x7000));
      b.Uleb(3)
          .Str("function_" + n)
          .U8(1)
          .U32(shape.FunctionStart(f))
          .U32(shape.FunctionStart(f) + shape.per_function)
          .U8(1)
          .U8(0x5E);  // DW_OP_reg14
      // The block length 2 counts the opcode and an offset that must fit one signed LEB128 byte,
      // -64 to 63.
      for (const char* name : {"count", "limit"})
        b.Uleb(4).Str(name).U32(integer).U8(2).U8(0x91).Sleb(4);  // DW_OP_fbreg
      for (const char* name : {"index", "total"})
        b.Uleb(5).Str(name).U32(integer).U8(2).U8(0x91).Sleb(-4);
      // Ends the function's children; the zero after the loop ends the unit's.
      b.U8(0);
    }
    b.U8(0);
    out += u.Data();
  }
  return out;
}

}  // namespace

std::vector<uint8_t> LargeProgram(bool with_frames, uint32_t row_bytes, uint32_t functions) {
  const Shape shape{functions, kLargeCodeSize / functions & ~1u, row_bytes};
  SyntheticProgram p;
  p.code_size = kLargeCodeSize;
  for (uint32_t f = 0; f < functions; ++f)
    p.symbols.push_back({"function_" + std::to_string(f), shape.FunctionStart(f),
                         formats::ElfStInfo(formats::STB_GLOBAL, formats::STT_FUNC)});
  std::vector<uint32_t> line_offsets;
  p.debug_line = LineSection(shape, line_offsets);
  p.extra_sections = {{".debug_info", InfoSection(shape, line_offsets)},
                      {".debug_abbrev", Abbreviations()}};
  if (with_frames)
    p.extra_sections.emplace_back(".debug_frame",
                                  UniformFrames(functions, shape.FunctionStart(0), shape.per_function));
  return p.Build();
}

}  // namespace bench_support
