// The "%" conversions of the pattern matcher: one handler per letter, in a
// table of 52 slots (A-Z, a-z); letters without a handler fail.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "debugger/command/command_environment.h"
#include "debugger/command/command_text.h"
#include "debugger/command/match_cursor.h"
#include "debugger/core/settings/chip_record.h"
#include "platform/codepage.h"
#include "platform/text.h"

namespace {

// Memory-kind sets, as bits of the classification: program memory, data
// memory, and the places code may sit (program memory and the external
// window's RAM part).
constexpr uint32_t kProgramKinds = MemoryKindBit(kKindRom);
constexpr uint32_t kDataKinds = kDataMemoryKinds;
constexpr uint32_t kCodeKinds = MemoryKindBit(kKindRom) | MemoryKindBit(kKindXRam);

bool InKinds(uint32_t low, uint32_t high, uint32_t allowed) {
  IMemoryKinds* kinds = CommandEnv().memory_kinds;
  if (kinds == nullptr) return false;
  uint32_t met = kinds->ClassifyAddressRange(low, high);
  return met != 0 && (met & ~allowed) == 0;
}

bool Expression(std::string_view text, uint32_t& value) {
  return CDialogCommand::ScanExpression(text, value);
}

// Whole-token number conversions: the rest of the token as an expression,
// accepted by `ok`.
template <typename Accept>
bool WholeValue(MatchCursor& c, Accept ok) {
  uint32_t v = 0;
  if (!Expression(c.RestOfToken(), v) || !ok(v)) return false;
  if (!c.StoreValue(v)) return false;
  c.MoveToToken(c.token + 1);
  return true;
}

bool ConvertH(MatchCursor& c) {
  return WholeValue(c, [](uint32_t) { return true; });
}
bool ConvertO(MatchCursor& c) {
  return WholeValue(c, [](uint32_t v) { return v < 0x10000; });
}
bool ConvertW(MatchCursor& c) {
  return WholeValue(c, [](uint32_t v) { return v <= 0xFF; });
}
bool ConvertA(MatchCursor& c) {
  return WholeValue(c, [](uint32_t v) { return InKinds(v, v, kProgramKinds); });
}
bool Converta(MatchCursor& c) {
  return WholeValue(c, [](uint32_t v) { return InKinds(v, v, kDataKinds); });
}
bool Convertv(MatchCursor& c) {
  return WholeValue(c, [](uint32_t v) { return (v & 1) == 0 && InKinds(v, v, kCodeKinds); });
}

// Every remaining token as an expression, into an array.
template <typename Elem, typename Accept>
bool AllValues(MatchCursor& c, Accept ok) {
  std::vector<Elem>* out = c.Output<std::vector<Elem>>();
  if (out == nullptr) return false;
  out->clear();
  const int count = c.command.TokenCount();
  while (c.token < count) {
    uint32_t v = 0;
    if (!Expression(c.RestOfToken(), v) || !ok(v)) return false;
    out->push_back(static_cast<Elem>(v));
    c.char_pos = 0;
    ++c.token;
  }
  c.MoveToToken(count);
  return true;
}

bool ConvertB(MatchCursor& c) {
  return AllValues<uint32_t>(c, [](uint32_t) { return true; });
}
bool ConvertI(MatchCursor& c) {
  return AllValues<uint16_t>(c, [](uint32_t v) { return v < 0x10000; });
}
bool ConvertX(MatchCursor& c) {
  return AllValues<uint32_t>(c, [](uint32_t v) { return v <= 0xFF; });
}

// Ranges: a start, then an end or "L" and a length, stored smaller first.
template <typename Accept>
bool Range(MatchCursor& c, Accept ok) {
  uint32_t start = 0;
  if (!Expression(c.RestOfToken(), start)) return false;
  const int second = c.token + 1;
  if (!c.HasToken(second)) {
    c.token = second;  // the line ended where the end was still needed
    return false;
  }
  std::string_view text = c.command.m_astrTokens[static_cast<size_t>(second)];
  uint32_t end = 0;
  if (!text.empty() && (text[0] == 'L' || text[0] == 'l')) {
    uint32_t length = 0;
    // No bytes, or more than the address space holds from the start on, is
    // no range: the length is what is wrong.
    if (!Expression(text.substr(1), length) || length == 0 ||
        uint64_t{start} + length - 1 > UINT32_MAX) {
      c.token = second;
      return false;
    }
    end = start + length - 1;
  } else if (!Expression(text, end)) {
    c.token = second;
    return false;
  }
  AddressRange range{std::min(start, end), std::max(start, end)};
  if (!ok(range)) return false;
  AddressRange* out = c.Output<AddressRange>();
  if (out == nullptr) return false;
  *out = range;
  c.MoveToToken(second + 1);
  return true;
}

bool ConvertL(MatchCursor& c) {
  return Range(c, [](AddressRange r) { return InKinds(r.start, r.end, kProgramKinds); });
}
bool Convertl(MatchCursor& c) {
  return Range(c, [](AddressRange r) { return InKinds(r.start, r.end, kDataKinds); });
}
bool Convertw(MatchCursor& c) {
  return Range(c, [](AddressRange r) {
    return (r.start & 1) == 0 && (r.end & 1) == 0 && InKinds(r.start, r.end, kCodeKinds);
  });
}
bool ConvertY(MatchCursor& c) {
  return Range(c, [](AddressRange) { return true; });
}

// One character of the token; the token is not left.
bool Character(MatchCursor& c, bool upper) {
  if (c.char_pos >= c.Token().size()) return false;
  char ch = c.Token()[c.char_pos];
  char* out = c.Output<char>();
  if (out == nullptr) return false;
  *out = upper ? platform::AsciiUpper(ch) : ch;
  ++c.char_pos;
  return true;
}

bool ConvertC(MatchCursor& c) { return Character(c, true); }
bool Convertc(MatchCursor& c) { return Character(c, false); }

// A signed decimal run ("-0123456789"): an optional minus, then digits up
// to the first other character; false when the digits need more than 32
// bits, which would otherwise be cut without a word.
bool SignedDecimal(std::string_view run, uint32_t& out) {
  bool negative = !run.empty() && run[0] == '-';
  uint64_t value = 0;
  for (size_t i = negative ? 1 : 0; i < run.size() && run[i] >= '0' && run[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint32_t>(run[i] - '0');
    if (value > 0xFFFFFFFFu) return false;
  }
  out = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  return true;
}

size_t RunLength(std::string_view text, std::string_view set) {
  size_t end = text.find_first_not_of(set);
  return end == std::string_view::npos ? text.size() : end;
}

constexpr std::string_view kDecimalChars = "-0123456789";
constexpr std::string_view kHexChars = "0123456789ABCDEFabcdef";

bool ConvertN(MatchCursor& c) {
  std::string_view rest = c.RestOfToken();
  size_t n = RunLength(rest, kDecimalChars);
  uint32_t value = 0;
  if (n == 0 || !SignedDecimal(rest.substr(0, n), value) || !c.StoreValue(value)) return false;
  c.char_pos += n;
  return true;
}

bool Convertn(MatchCursor& c) {
  std::string_view rest = c.RestOfToken();
  if (rest.empty() || RunLength(rest, kDecimalChars) != rest.size()) return false;
  uint32_t value = 0;
  if (!SignedDecimal(rest, value) || !c.StoreValue(value)) return false;
  c.MoveToToken(c.token + 1);
  return true;
}

bool ConvertP(MatchCursor& c) {
  std::string_view rest = c.RestOfToken();
  size_t n = RunLength(rest, kHexChars);
  if (n == 0) return false;
  uint64_t value = 0;
  for (char ch : rest.substr(0, n)) {
    int d = ch <= '9' ? ch - '0' : (platform::AsciiUpper(ch) - 'A' + 10);
    value = value * 16 + static_cast<uint32_t>(d);
    if (value > 0xFFFFFFFFu) return false;  // wider than the 32-bit value
  }
  if (!c.StoreValue(static_cast<uint32_t>(value))) return false;
  c.char_pos += n;
  return true;
}

bool Text(MatchCursor& c, bool upper) {
  std::string* out = c.Output<std::string>();
  if (out == nullptr) return false;
  std::string_view rest = c.RestOfToken();
  *out = upper ? UpperCommandText(rest, platform::AnsiCodePage()) : std::string(rest);
  c.MoveToToken(c.token + 1);
  return true;
}

bool ConvertS(MatchCursor& c) { return Text(c, true); }
bool Converts(MatchCursor& c) { return Text(c, false); }

bool Convertj(MatchCursor& c) {
  IProgramInfo* program = CommandEnv().program;
  std::string name(c.RestOfToken());
  uint32_t value = 0;
  if (program == nullptr || !program->IsLoaded() || !program->FindSymbol(name, value)) {
    return false;
  }
  std::string* out = c.Output<std::string>();
  if (out == nullptr) return false;
  *out = std::move(name);
  c.MoveToToken(c.token + 1);
  return true;
}

// ":" and a bit pattern (1 and 0 set mask bits, X leaves them clear), which
// ends the token but stays in it; or "#" and an expression with a full mask.
bool Convertk(MatchCursor& c) {
  std::string_view rest = c.RestOfToken();
  ValueMask vm;
  if (!rest.empty() && rest[0] == ':') {
    std::string_view bits = rest.substr(1);
    if (bits.empty()) return false;
    for (char b : bits) {
      vm.value <<= 1;
      vm.mask <<= 1;
      if (b == '1') {
        vm.value |= 1;
        vm.mask |= 1;
      } else if (b == '0') {
        vm.mask |= 1;
      } else if (b != 'X' && b != 'x') {
        return false;
      }
    }
    ValueMask* out = c.Output<ValueMask>();
    if (out == nullptr) return false;
    *out = vm;
    c.char_pos = c.Token().size();
    return true;
  }
  if (rest.empty() || rest[0] != '#' || !Expression(rest.substr(1), vm.value)) return false;
  vm.mask = 0xFFFFFFFF;
  ValueMask* out = c.Output<ValueMask>();
  if (out == nullptr) return false;
  *out = vm;
  c.MoveToToken(c.token + 1);
  return true;
}

struct ConversionRow {
  char letter;
  ConversionHandler handler;
};

const ConversionRow kConversions[] = {
    {'A', ConvertA},           {'B', ConvertB}, {'C', ConvertC},          {'F', ConvertFileToRead},
    {'G', ConvertFileToWrite}, {'H', ConvertH}, {'I', ConvertI},          {'L', ConvertL},
    {'N', ConvertN},           {'O', ConvertO}, {'P', ConvertP},          {'S', ConvertS},
    {'V', ConvertH},           {'W', ConvertW}, {'X', ConvertX},          {'Y', ConvertY},
    {'a', Converta},           {'c', Convertc}, {'f', ConvertFileToRead}, {'g', ConvertFileToWrite},
    {'j', Convertj},           {'k', Convertk}, {'l', Convertl},          {'n', Convertn},
    {'s', Converts},           {'v', Convertv}, {'w', Convertw},
};

}  // namespace

bool MatchCursor::StoreValue(uint32_t value) {
  if (next_output >= outputs.size()) return false;
  const MatchOutput& out = outputs[next_output++];
  if (auto* u = std::get_if<uint32_t*>(&out); u != nullptr && *u != nullptr) {
    **u = value;
    return true;
  }
  if (auto* s = std::get_if<int32_t*>(&out); s != nullptr && *s != nullptr) {
    **s = static_cast<int32_t>(value);
    return true;
  }
  return false;
}

ConversionHandler FindConversion(char letter) {
  auto it = std::find_if(std::begin(kConversions), std::end(kConversions),
                         [letter](const ConversionRow& row) { return row.letter == letter; });
  return it != std::end(kConversions) ? it->handler : nullptr;
}
