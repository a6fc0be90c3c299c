// Fakes for the instruction-set tests: a target memory with a small memory
// map, an operand evaluator for plain numbers, and a symbol table.
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "debugger/core/isa/disassembler.h"
#include "debugger/core/isa/line_assembler.h"
#include "debugger/core/isa/target_access.h"

namespace isa_test {

// Memory map: data memory below 0x7F00 (kind 0), SFRs 0x7F00-0x7FFF (kind 2),
// program memory from 0x8000 (kind 4), the window's RAM part at
// 0x80000-0x8FFFF (kind 7), nothing beyond (kind 15). Unwritten bytes read 0.
class FakeTarget : public isa::ITargetMemory {
 public:
  // This last program address is inclusive: with 0x17FFF, Kind answers 4 there and 15 at 0x18000.
  // Kind reads it on each call, so a changed value takes effect at once.
  uint32_t rom_end = 0x17FFF;
  uint32_t option_pos = 0x8000;
  uint32_t pc = 0x8000;
  // When set, WriteMemory returns false before it logs or stores anything.
  bool refuse_writes = false;
  std::map<uint32_t, uint8_t> bytes;
  std::vector<std::pair<uint32_t, uint32_t>> reads;  // address, size
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> writes;

  uint32_t Kind(uint32_t address) const {
    if (address < 0x7F00) return 0;
    if (address < 0x8000) return 2;
    if (address <= rom_end) return 4;
    if (address >= 0x80000 && address <= 0x8FFFF) return 7;
    return 15;
  }
  // Puts the low byte first, the order in which ReadValue joins bytes. It fills the map directly,
  // so refuse_writes does not apply and the writes log stays as it was.
  void PutWord(uint32_t address, uint16_t word) {
    bytes[address] = static_cast<uint8_t>(word);
    bytes[address + 1] = static_cast<uint8_t>(word >> 8);
  }
  void PutWords(uint32_t address, const std::vector<uint16_t>& words) {
    for (uint16_t w : words) {
      PutWord(address, w);
      address += 2;
    }
  }
  // Reads through Byte rather than ReadValue, so looking at memory here adds nothing to the reads
  // log that tests compare.
  uint16_t Word(uint32_t address) const { return static_cast<uint16_t>(Byte(address) | Byte(address + 1) << 8); }
  uint8_t Byte(uint32_t address) const {
    auto it = bytes.find(address);
    return it == bytes.end() ? 0 : it->second;
  }

  uint32_t ReadValue(uint32_t address, uint32_t size) override {
    reads.emplace_back(address, size);
    uint32_t value = 0;
    // The size must not exceed 4, because shifting a 32-bit value by 32 or more is undefined.
    // Bytes 39 31 with size 2 give 0x3139.
    for (uint32_t i = 0; i < size; ++i) value |= static_cast<uint32_t>(Byte(address + i)) << (8 * i);
    return value;
  }
  uint32_t ClassifyAddressRange(uint32_t low, uint32_t high) override {
    if (low > high) std::swap(low, high);
    uint32_t first = Kind(low), last = Kind(high), mask = 0;
    // Sets a bit for each kind number from first to last, even for kinds that no address has:
    // 0x7E00 to 0x8000 runs from kind 0 to kind 4 and gives 0x1F.
    for (uint32_t k = first; k <= last; ++k) mask |= 1u << k;
    return mask;
  }
  uint32_t ReadOptionPos() override { return option_pos; }
  bool WriteMemory(uint32_t address, const uint8_t* data, size_t length) override {
    if (refuse_writes) return false;
    writes.emplace_back(address, std::vector<uint8_t>(data, data + length));
    for (size_t i = 0; i < length; ++i) bytes[address + static_cast<uint32_t>(i)] = data[i];
    return true;
  }
  uint32_t GetPC() override { return pc; }
};

// Plain numbers of the command language: hexadecimal unless marked with a
// suffix (H 16, O/Q 8, T 10, Y 2), with unary '-', '+' and '~' and
// enclosing parentheses.
inline bool ParseNumber(std::string_view text, uint32_t& value) {
  // Also ends the recursion for a bare sign or "()", whose inner text is empty.
  if (text.empty()) return false;
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
    return ParseNumber(text.substr(1, text.size() - 2), value);
  }
  if (text[0] == '-' || text[0] == '+' || text[0] == '~') {
    uint32_t inner = 0;
    if (!ParseNumber(text.substr(1), inner)) return false;
    // Unsigned arithmetic wraps, so "-5" becomes 0xFFFFFFFB.
    value = text[0] == '-' ? 0u - inner : text[0] == '~' ? ~inner : inner;
    return true;
  }
  // None of the suffix letters is a hexadecimal digit, so the longest run of digits stops just
  // before one: "0FFh" splits into "0FF" and "h", while "12B" is all digits.
  size_t end = 0;
  while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
  if (end == 0) return false;
  std::string_view digits = text.substr(0, end);
  std::string_view suffix = text.substr(end);
  unsigned base = 16;
  if (suffix.size() == 1) {
    switch (std::toupper(static_cast<unsigned char>(suffix[0]))) {
      case 'H': base = 16; break;
      case 'O': case 'Q': base = 8; break;
      case 'T': base = 10; break;
      case 'Y': base = 2; break;
      default: return false;
    }
  } else if (!suffix.empty()) {
    return false;
  }
  value = 0;
  for (char c : digits) {
    unsigned d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
    // A digit too large for the base fails only here, after value may have changed: "19Q" leaves 1
    // in it. Callers must ignore value when the result is false.
    if (d >= base) return false;
    value = value * base + d;
  }
  return true;
}

class FakeEvaluator : public isa::IOperandEvaluator {
 public:
  explicit FakeEvaluator(FakeTarget& target) : target_(target) {}
  std::vector<std::pair<char, std::string>> calls;

  bool ConvertOperand(char conversion, std::string_view text, uint32_t& value) override {
    // Logged before parsing, so failed attempts appear in calls too, in the order they were tried.
    calls.emplace_back(conversion, std::string(text));
    if (!ParseNumber(text, value)) return false;
    uint32_t kind_bit = 1u << target_.Kind(value);
    switch (conversion) {
      case 'H': return true;
      case 'O': return value < 0x10000;
      case 'v': return (value & 1) == 0 && (kind_bit & isa::kCodeKindBits) != 0;
      // Of the kinds this memory map produces, 0, 2 and 7 pass, while program memory (4) and
      // unmapped addresses (15) fail.
      case 'a': return (kind_bit & 0x1CF) != 0;  // kinds 0-3, 6-8
      default: return false;
    }
  }

 private:
  // Held by reference, so the target must outlive the evaluator.
  FakeTarget& target_;
};

// A symbol table of (value, kinds mask it answers, name) rows.
class FakeSymbols : public isa::ISymbolNames {
 public:
  struct Row {
    uint32_t value;
    uint32_t kinds;  // a wanted-kinds mask that this symbol answers (0 = untyped)
    std::string name;
  };
  std::vector<Row> rows;
  std::vector<std::pair<uint32_t, uint32_t>> lookups;

  bool FindSymbolName(uint32_t value, uint32_t kinds, std::string& name) override {
    lookups.emplace_back(value, kinds);
    // The first row that fits wins, so order matters when rows share a value. On a miss, name is
    // left unchanged.
    for (const Row& row : rows) {
      if (row.value == value && (row.kinds == 0 || (row.kinds & kinds) != 0)) {
        name = row.name;
        return true;
      }
    }
    return false;
  }
};

}  // namespace isa_test
