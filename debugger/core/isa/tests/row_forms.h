// Instruction words built from a row's template and chosen operand values,
// for the exhaustive table and round-trip tests.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "debugger/core/isa/opcode_table.h"
#include "debugger/core/isa/operand_fields.h"

namespace isa_test {

// The field letters of a row's template, in order.
inline std::vector<const isa::OperandLetter*> RowFields(const isa::OpcodeRow& row) {
  std::vector<const isa::OperandLetter*> fields;
  for (const char* p = row.operands; *p != '\0'; ++p) {
    if (const isa::OperandLetter* field = isa::FindOperandLetter(*p)) fields.push_back(field);
  }
  return fields;
}

// W of the row with one operand value per field; false when one does not pack.
inline bool EncodeRow(const isa::OpcodeRow& row, const std::vector<uint32_t>& values,
                      uint32_t address, uint32_t& w) {
  std::vector<const isa::OperandLetter*> fields = RowFields(row);
  if (fields.size() != values.size()) return false;
  w = row.match;
  for (size_t i = 0; i < fields.size(); ++i) {
    uint32_t bits = 0;
    if (!isa::PackOperand(*fields[i], values[i], address, bits)) return false;
    w |= bits;
  }
  return true;
}

// A few operand values the assembler accepts for the field at `address`
// (inside the test memory map): both ends of the range and one inside.
inline std::vector<uint32_t> CandidateValues(const isa::OperandLetter& field, uint32_t address) {
  auto even_down = [](int32_t v) { return v & ~1; };
  switch (field.operand_class) {
    case isa::OperandClass::kRelative: {
      uint32_t base = address + static_cast<uint32_t>(field.base);
      return {base + static_cast<uint32_t>(even_down(field.max)),
              base + static_cast<uint32_t>(even_down(field.min)), base + 6};
    }
    case isa::OperandClass::kCodeAddress:
      return {0xFFFFFE, 0x8000, 0x12344};
    case isa::OperandClass::kDisplacement:
      return {static_cast<uint32_t>(field.max), static_cast<uint32_t>(field.min), 5};
    default: {
      uint32_t lo = static_cast<uint32_t>(field.min), hi = static_cast<uint32_t>(field.max);
      return {hi, lo, lo + (hi - lo) / 2 + 1};
    }
  }
}

// Calls `visit(values)` for every combination of candidate values.
template <typename Visit>
void ForEachCandidateForm(const isa::OpcodeRow& row, uint32_t address, Visit visit) {
  std::vector<std::vector<uint32_t>> choices;
  for (const isa::OperandLetter* field : RowFields(row)) choices.push_back(CandidateValues(*field, address));
  std::vector<size_t> pick(choices.size(), 0);
  for (;;) {
    std::vector<uint32_t> values;
    for (size_t i = 0; i < choices.size(); ++i) values.push_back(choices[i][pick[i]]);
    if (visit(values)) return;
    size_t i = 0;
    while (i < pick.size() && ++pick[i] == choices[i].size()) pick[i++] = 0;
    if (i == pick.size()) return;
  }
}

}  // namespace isa_test
