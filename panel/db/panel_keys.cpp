/*
 * Turns the split lines of a chip block into fields of the working record. ParsePanelKey picks the
 * field by the first word and returns false for an unknown key or a bad value. Numbers go through
 * ScanValues, a small pattern scanner that reports how many values it converted, and
 * ParseDriveTerm uses that count to tell token forms apart. Addresses are converted while a drive
 * line is parsed, so 9BIT and SFR_OFFSET act only on drive lines that come after them.
 */
#include "panel/db/panel_keys.h"

#include <array>

namespace paneldb {

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

// One number at `pos`; false when no digit is there.
bool ScanNumber(std::string_view text, size_t& pos, int base, int32_t& value) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  size_t p = pos;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  // Skips a 0x prefix only when a hex digit follows: "0x1F" gives 31, while a bare "0x" reads as 0
  // and stops at the x.
  if (base == 16 && p + 2 < text.size() && text[p] == '0' &&
      (text[p + 1] == 'x' || text[p + 1] == 'X') && DigitValue(text[p + 2], 16) >= 0) {
    p += 2;
  }
  uint32_t v = 0;
  size_t first = p;
  for (int d; p < text.size() && (d = DigitValue(text[p], base)) >= 0; ++p) {
    // Unsigned arithmetic wraps modulo 2^32 instead of overflowing, so hex FFFFFFFF ends up as -1.
    v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
  }
  if (p == first) return false;
  pos = p;
  value = static_cast<int32_t>(negative ? 0u - v : v);
  return true;
}

// Reads the number at the front of the text; what follows it is not checked, so decimal "12x"
// gives 12.
bool ScanWhole(std::string_view text, int32_t& value, int base) {
  return ScanValues(text, base == 16 ? "%x" : "%d", &value, 1) == 1;
}

struct StateName {
  const char* name;
  int32_t bit;
};
constexpr StateName kStateNames[] = {
    {"BREAK", kOnBreak}, {"RUN", kOnRun},         {"HALT", kOnHalt},   {"HOLD", kOnHold},
    {"RESET", kOnReset}, {"ERROR", kOnError}, {"RESTART", kOnRestart}, {"HOLDX", kOnHoldX},
};

// Appends pin numbers to a digit or segment table and its index.
bool AppendPins(const std::vector<std::string>& t, int32_t& count,
                std::array<int32_t, kMaxPins>& table, std::array<int32_t, kMaxPins>& index) {
  for (size_t i = 1; i < t.size(); ++i) {
    int32_t pin = 0;
    // A pin outside the driver's lines, or one the table has no place for,
    // is a bad value like one that does not parse.
    if (!ScanWhole(t[i], pin, 10) || pin < 0 || pin >= kMaxPins || count >= kMaxPins) return false;
    table[count] = pin;
    // Maps a pin back to its slot: "DIGIT 7 4" on an empty table sets index[7] to 0 and index[4]
    // to 1. A repeated pin takes another slot and the index keeps the last one. Pins before a bad
    // value stay in the table.
    index[pin] = count;
    ++count;
  }
  return true;
}

// Fills a local line and adds it only once each token has parsed, so a bad token leaves the record
// unchanged. A line of 20 terms has no kTermEnd, so a reader must stop at the array's end too.
bool AppendDriveLine(CChipDB& chip, uint8_t kind, const std::vector<std::string>& t) {
  if (chip.drive_lines.size() >= static_cast<size_t>(kMaxDriveLines)) return false;
  if (t.size() - 1 > static_cast<size_t>(kMaxDriveTerms)) return false;
  DriveLine line;
  line.kind = kind;
  for (size_t i = 1; i < t.size(); ++i) {
    if (!ParseDriveTerm(chip, t[i], line.terms[i - 1])) return false;
  }
  chip.drive_lines.push_back(line);
  return true;
}

}  // namespace

// Literal characters must match exactly, blanks are skipped only before a number, and text left
// over after the format is ignored. Values converted before a mismatch stay written and counted.
int ScanValues(std::string_view text, std::string_view format, int32_t* values, int capacity) {
  size_t pos = 0;
  int converted = 0;
  for (size_t f = 0; f < format.size(); ++f) {
    if (format[f] == '%' && f + 1 < format.size() && (format[f + 1] == 'x' || format[f + 1] == 'd')) {
      if (converted >= capacity) return converted;
      if (!ScanNumber(text, pos, format[f + 1] == 'x' ? 16 : 10, values[converted])) {
        return converted;
      }
      ++converted;
      ++f;
    } else {
      if (pos >= text.size() || text[pos] != format[f]) return converted;
      ++pos;
    }
  }
  return converted;
}

bool ParseDriveTerm(const CChipDB& chip, std::string_view token, DriveTerm& term) {
  struct Form {
    const char* format;
    int values;
    uint8_t kind;
  };
  // Tried in this order: a token "D5" is the digit pin, not the number 0xD5.
  static constexpr Form kForms[] = {
      {"%x&%x=%x", 3, kTermEqual}, {"%x&%x#%x", 3, kTermDiffers}, {"%x/%d/%d", 3, kTermLayout},
      {"D%d-%d", 2, kTermDigits},  {"D%d", 1, kTermDigits},       {"S%d-%d", 2, kTermSegments},
      {"S%d", 1, kTermSegments},   {"%x", 1, kTermNumber},
  };
  for (const Form& form : kForms) {
    int32_t v[3] = {0, 0, 0};
    // The count must match exactly, and the ranged forms come before the single ones: "D3-7" gives
    // 2 values for the ranged form, while "D%d" would take it as pin 3 and drop the 7.
    if (ScanValues(token, form.format, v, 3) != form.values) continue;
    term = DriveTerm{};
    term.kind = form.kind;
    switch (form.kind) {
      case kTermEqual:
      case kTermDiffers:
        term.address = v[0];
        term.small = static_cast<uint8_t>(v[1]);
        term.large = v[2];
        break;
      case kTermLayout:
        term.address = v[0];
        // Doubled along with the address in nine-bit mode, so 2 is stored as 4; the last value
        // stays as written.
        term.small = static_cast<uint8_t>(chip.nine_bit ? v[1] * 2 : v[1]);
        term.large = v[2];
        break;
      case kTermDigits:
      case kTermSegments:
        term.small = static_cast<uint8_t>(v[0]);
        // A single pin becomes a range of one: "D5" gives 5 to 5.
        term.large = form.values == 2 ? v[1] : v[0];
        break;
      default:
        term.small = static_cast<uint8_t>(v[0]);
        break;
    }
    // The SFR area has its own place in the display data; in nine-bit mode
    // every byte takes two.
    uint32_t address = static_cast<uint32_t>(term.address);
    // With sfr_start F00 and sfr_offset 200 (hex), F05 becomes 205, then 40A in nine-bit mode.
    // Unsigned wraparound lets the offset lie below the start.
    if (address >= chip.sfr_start) address += chip.sfr_offset - chip.sfr_start;
    if (chip.nine_bit) address *= 2;
    term.address = static_cast<int32_t>(address);
    return true;
  }
  return false;
}

bool ParsePanelKey(CChipDB& chip, const std::vector<std::string>& t) {
  if (t.empty()) return false;
  const std::string& key = t[0];
  const size_t n = t.size();
  if (key == "9BIT") {
    if (n != 1) return false;
    chip.nine_bit = 1;
    return true;
  }
  if (key == "VERSION" || key == "REQUIREDSEGMO") {
    if (n != 2) return false;
    (key == "VERSION" ? chip.version : chip.required_version) = t[1];
    return true;
  }
  if (key == "SFR_OFFSET") {
    int32_t start = 0;
    int32_t offset = 0;
    if (n != 3 || !ScanWhole(t[1], start, 16) || !ScanWhole(t[2], offset, 16)) return false;
    chip.sfr_start = static_cast<uint32_t>(start);
    chip.sfr_offset = static_cast<uint32_t>(offset);
    return true;
  }
  if (key == "LCD_PANEL" || key == "VFD_PANEL") {
    chip.panel_type = key == "LCD_PANEL" ? kLcdPanel : kVfdPanel;
    return true;
  }
  if (key == "DISABLE_MULTI") {
    chip.multi_disabled = 1;
    return true;
  }
  if (key == "CLEAR_CHIP_LIST") {
    chip.chip_list.clear();
    return true;
  }
  // The remaining keys need at least one value.
  if (n < 2) return false;
  if (key == "ON_STATE") {
    int32_t mask = 0;
    for (size_t i = 1; i < n; ++i) {
      int32_t bit = 0;
      for (const StateName& s : kStateNames) {
        if (t[i] == s.name) bit = s.bit;
      }
      if (bit == 0) return false;
      mask |= bit;
    }
    // Replaces the mask rather than adding to it, and only after each name is known: BREAK HOLD
    // gives 1 + 8 = 9.
    chip.on_state_mask = mask;
    return true;
  }
  if (key == "CHIP_LIST") {
    chip.chip_list.insert(chip.chip_list.end(), t.begin() + 1, t.end());
    return true;
  }
  if (key == "DIGIT") return AppendPins(t, chip.digit_count, chip.digits, chip.digit_index);
  if (key == "SEGMENT") return AppendPins(t, chip.segment_count, chip.segments, chip.segment_index);
  if (key == "RAMSWAP") {
    for (size_t i = 1; i < n; ++i) {
      int32_t address = 0;
      if (!ScanWhole(t[i], address, 16) || chip.ram_swaps.size() >= size_t{kMaxRamSwaps}) {
        return false;
      }
      chip.ram_swaps.push_back(address);
    }
    return true;
  }
  if (key == "DGRD") return AppendDriveLine(chip, kLineDgrd, t);
  if (key == "XRAM") return AppendDriveLine(chip, kLineXram, t);
  if (key == "DRIVER_OFF") return AppendDriveLine(chip, kLineDriverOff, t);
  return false;
}

}  // namespace paneldb
