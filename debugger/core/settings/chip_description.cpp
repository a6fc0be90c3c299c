/*
 * Turns the text of a chip description into chip records and SFR name rows, falling back to one
 * built-in chip. Each line carries a one-character key; the reader fills the slot just past the
 * accepted records, and a Z line checks that slot and either counts it or empties it for reuse. A
 * record with no Z line after it is therefore not counted. SFR rows go into banks that are
 * independent of the record being filled, and a record refers to its bank by number. Clearing must
 * come before reading and the final fallback after it, which ReadChipDescription ensures.
 */
#include "debugger/core/settings/chip_description.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "debugger/core/settings/ini_info.h"
#include "debugger/core/settings/settings_trace.h"
#include "debugger/core/settings/value_scanner.h"
#include "formats/zld_line.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/strformat.h"

namespace {

constexpr size_t kMaxChipListLength = sizeof(ChipRecord::szChipList) - 1;
// A description larger than this is not a description.
constexpr uint64_t kMaxFileSize = uint64_t{16} << 20;

// The limits below are set by the images that the target layer keeps: the
// 32 KB data image below program memory, the program image up to 0xFFFFF,
// the 64 KB external-memory image, the trace ring of 128 words, the two
// trigger groups of a condition record and the 1 KB flash page.
constexpr uint32_t kDataSpaceEnd = kRomStart;
// 0x100000 - 0x8000 = 0xF8000, the figure that the message in CheckRecord spells out as text;
// change both together.
constexpr uint32_t kMaxRomSize = 0x100000 - kRomStart;
constexpr uint32_t kFlashPageSize = 0x400;
constexpr uint32_t kMaxTraceDepth = 128;
constexpr uint32_t kMaxTriggerGroups = 2;
constexpr uint64_t kMaxWindowSize = 0x10000;

struct BuiltInSfr {
  const char* name;
  uint32_t address;
  uint32_t mask;
};

// InstallBuiltIn copies these in order to the first rows of bank 0, so the table must not outgrow
// kSfrRowsPerBank.
constexpr BuiltInSfr kBuiltInSfrs[] = {
    {"IL1L", 0x7F02, 0xFF},  {"IL1H", 0x7F03, 0xFF},  {"IL2L", 0x7F04, 0xFF},
    {"IL2H", 0x7F05, 0xFF},  {"EXCPL", 0x7F08, 0x3F}, {"EXCPH", 0x7F09, 0xF0},
    {"OCR0", 0x7F0A, 0xFF},  {"OCR1", 0x7F0B, 0xB7},  {"WDTCR", 0x7F0C, 0x3F},
    {"BTCR", 0x7F0E, 0xFF},  {"T0LR", 0x7F10, 0xFF},  {"T0HR", 0x7F11, 0xFF},
    {"T0CNT", 0x7F12, 0x07}, {"T1LR", 0x7F14, 0xFF},  {"T1HR", 0x7F15, 0xFF},
    {"T1CNT", 0x7F16, 0x07}, {"SCON0", 0x7F30, 0x3F}, {"SBR0", 0x7F31, 0xFF},
    {"SDT0L", 0x7F32, 0xFF}, {"SDT0H", 0x7F33, 0xF7}, {"SCON1", 0x7F34, 0x3F},
    {"SBR1", 0x7F35, 0xFF},  {"SDT1L", 0x7F36, 0xFF}, {"SDT1H", 0x7F37, 0xF7},
    {"P0LAT", 0x7F40, 0xFF}, {"P0IN", 0x7F41, 0xFF},  {"P0DDR", 0x7F42, 0xFF},
    {"P0FNC", 0x7F43, 0xFF}, {"P1LAT", 0x7F44, 0xFF}, {"P1IN", 0x7F45, 0xFF},
    {"P1DDR", 0x7F46, 0xFF}, {"P1FNC", 0x7F47, 0xFF}, {"ALMCR", 0x7F70, 0xFF},
};

// N is deduced from the destination array, so the cut follows the field's size: a char[32] keeps
// at most 31 characters and always ends in a zero. The source needs no terminator of its own.
template <size_t N>
void CopyText(char (&dest)[N], std::string_view text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(dest, text.data(), n);
  dest[n] = '\0';
}

// Clearing the lowest set bit leaves zero only for a single-bit value: 0x80 & 0x7F is 0, while
// 0x60 & 0x5F is 0x40. Zero itself is excluded by the first test.
bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// The reader's state while going through the file.
class DescriptionReader {
 public:
  explicit DescriptionReader(ChipTables& tables) : t_(tables) {}

  void Line(int number, std::string_view line);
  void Finish();

 private:
  // The open record is the slot right after the accepted ones. Once all ten are taken there is
  // none, and callers must handle the null.
  ChipRecord* Current() { return t_.count < kMaxChipRecords ? &t_.records[t_.count] : nullptr; }
  void Refuse(const std::string& why);
  void Ignore(const std::string& why);
  void RecordKey(char key, std::string_view value, ChipRecord& rec);
  void EndRecord();
  void SfrRow(std::string_view value);

  ChipTables& t_;
  int line_ = 0;
  int bank_ = 0;
  int bank_rows_ = 0;
  std::string refused_;  // why the current record will not be used
};

void DescriptionReader::Refuse(const std::string& why) {
  // The first reason wins. The reason is set while a Z line is handled, so the number given is
  // that of the line closing the record.
  if (refused_.empty()) refused_ = platform::StrPrintf("line %d: %s", line_, why.c_str());
}

void DescriptionReader::Ignore(const std::string& why) {
  const std::string text = platform::StrPrintf("Chip description line %d: %s", line_, why.c_str());
  SettingsTrace(3, text);
  t_.problems.push_back(text);
}

void DescriptionReader::Line(int number, std::string_view raw) {
  line_ = number;
  bool cut = false;
  const std::optional<formats::ZldKeyLine> parsed = formats::ParseZldKeyLine(raw, &cut);
  // Reported before the parse result is looked at, so a cut line is noted even when it yields no
  // key.
  if (cut) Ignore("line longer than 1023 characters, cut");
  if (!parsed) return;
  const char key = parsed->key;
  // Bytes of 0x80 and up fail here whether char is signed or not: they are either negative or
  // above 'z'.
  if (key < '!' || key > 'z') return;
  const std::string_view value = parsed->value;

  switch (key) {
    case 'Z': EndRecord(); return;
    case 'a': SfrRow(value); return;
    // Rows before the first z line belong to bank 0; each z line moves on to the next bank. The
    // equality test gives the message once, however many banks follow.
    case 'z':
      ++bank_;
      bank_rows_ = 0;
      if (bank_ == kSfrBanks) Ignore("more than 4 SFR banks; the rest is not used");
      return;
    case '!': {
      uint32_t v = 0;
      // Written to record 0 whichever record is open; a later line replaces the value.
      if (ValueScanner(value).Hex(v)) t_.records[0].dwIfValue = v;
      return;
    }
    case '"': {
      ValueScanner s(value);
      uint32_t a = 0, v = 0;
      // Both halves must scan before anything is stored, so no half-filled pair is counted.
      if (!(s.Hex(a) && s.Literal('=') && s.Hex(v))) return;
      ChipRecord& first = t_.records[0];
      if (first.nIfRegPairs >= kMaxIfRegPairs) return;
      first.adwIfRegAddr[first.nIfRegPairs] = a;
      first.adwIfRegValue[first.nIfRegPairs] = v;
      ++first.nIfRegPairs;
      return;
    }
    default:
      if (ChipRecord* rec = Current()) RecordKey(key, value, *rec);
      return;
  }
}

void DescriptionReader::RecordKey(char key, std::string_view value, ChipRecord& rec) {
  switch (key) {
    case 'A':
    case 'B':
      // A longer name is cut to its field, as any text value is.
      if (key == 'A') {
        CopyText(rec.szName, value);
      } else {
        CopyText(rec.szSubName, value);
      }
      return;
    case 'C': {
      // Several C lines build up one list. No '/' is added here, so the separators have to be in
      // the values. With 1000 characters used, a value of 23 still fits and one of 24 is left out
      // whole.
      const size_t used = std::strlen(rec.szChipList);
      if (used + value.size() > kMaxChipListLength) {
        Ignore("chip list longer than 1023 characters; the name is not added");
        return;
      }
      std::memcpy(rec.szChipList + used, value.data(), value.size());
      rec.szChipList[used + value.size()] = '\0';
      return;
    }
    case 'D': ValueScanner(value).Hex(rec.dwRamEnd); return;
    case 'E': {
      ValueScanner s(value);
      // The second number is a size, not an end: 7F00-100/7F80-7FFF-55555555 describes the same
      // area as the built-in chip. The chain stops at the first mismatch, and fields read before
      // it keep their new values.
      s.Hex(rec.dwSfrStart) && s.Literal('-') && s.Hex(rec.dwSfrSize) && s.Literal('/') &&
          s.Hex(rec.dwSfrFixedStart) && s.Literal('-') && s.Hex(rec.dwSfrFixedEnd) &&
          s.Literal('-') && s.Hex(rec.dwSfrFixedMask);
      return;
    }
    case 'F': ValueScanner(value).Hex(rec.dwRomSize); return;
    case 'G': {
      uint32_t v = 0;
      // Only the low 16 bits are kept: 1FFFF becomes FFFF.
      if (ValueScanner(value).Hex(v)) rec.wRegMask = static_cast<uint16_t>(v);
      return;
    }
    case 'H': ValueScanner(value).Hex(rec.dwH); return;
    case 'I': ValueScanner(value).Decimal(rec.nSfrBank); return;
    case 'J': ValueScanner(value).Decimal(rec.nFlashType); return;
    case 'K': ValueScanner(value).Hex(rec.dwRegMask2); return;
    case 'L': {
      ValueScanner s(value);
      uint32_t a = 0, v = 0;
      if (!(s.Hex(a) && s.Literal('=') && s.Hex(v)) || rec.nInitPairs >= kMaxInitPairs) return;
      rec.adwInitAddr[rec.nInitPairs] = a;
      rec.adwInitValue[rec.nInitPairs] = v;
      ++rec.nInitPairs;
      return;
    }
    case 'M': ValueScanner(value).Hex(rec.dwM); return;
    case 'N': ValueScanner(value).Hex(rec.dwN); return;
    case 'O': {
      if (!value.empty() && value[0] == '!') {
        if (rec.nResRanges >= kMaxResidentRanges) return;
        ValueScanner s(value.substr(1));
        // The slot is taken before the scan, so a range that does not scan fully still counts.
        const int i = rec.nResRanges++;
        s.Hex(rec.adwResStart[i]) && s.Literal('-') && s.Hex(rec.adwResEnd[i]);
        return;
      }
      ValueScanner s(value);
      s.Hex(rec.dwXStart) && s.Literal('-') && s.Hex(rec.dwXEnd) && s.Literal('/') &&
          s.Hex(rec.dwXSubStart) && s.Literal('-') && s.Hex(rec.dwXSubEnd);
      return;
    }
    case 'P':
      // Flags are only ever set, so several P lines add up.
      if (value.find('D') != std::string_view::npos) rec.bFlagD = 1;
      if (value.find('R') != std::string_view::npos) rec.bFlagR = 1;
      if (value.find('r') != std::string_view::npos) rec.bFlagr = 1;
      return;
    case 'V': {
      ValueScanner s(value);
      for (int i = 0; i < kDisplayRanges; ++i) {
        // The separator is expected only between ranges. A value with fewer than four is accepted,
        // and the ranges before the stop are kept.
        if (i > 0 && !s.Literal('/')) break;
        if (!(s.Hex(rec.adwDispStart[i]) && s.Literal('-') && s.Hex(rec.adwDispEnd[i]))) break;
      }
      return;
    }
    default: return;  // keys the debugger does not read (the launcher's digits among them)
  }
}

// The values that later size or index a table: a record that breaks one of
// them is not used.
std::string CheckRecord(const ChipRecord& r) {
  using platform::StrPrintf;
  if (r.nSfrBank < 0 || r.nSfrBank >= kSfrBanks) {
    return StrPrintf("SFR bank %d is outside 0 to 3", r.nSfrBank);
  }
  if (r.dwRamEnd > kDataSpaceEnd) return StrPrintf("RAM end %X is above 8000", r.dwRamEnd);
  // The sum is taken in 64 bits: FFFFFF00 + 200 would wrap to 100 in 32 bits and pass. An area
  // ending exactly at 8000, such as 7F00 + 100, is accepted.
  if (uint64_t{r.dwSfrStart} + r.dwSfrSize > kDataSpaceEnd) {
    return StrPrintf("SFR area %X-%X ends above 8000", r.dwSfrStart, r.dwSfrSize);
  }
  if (r.dwRomSize > kMaxRomSize) return StrPrintf("ROM size %X is above F8000", r.dwRomSize);
  // The flash code finds its option block in the last page of the ROM.
  if (r.nFlashType != 0 && r.dwRomSize < kFlashPageSize) {
    return StrPrintf("flash ROM of %X bytes holds no page", r.dwRomSize);
  }
  // Zero skips the check; otherwise 1, 2, 4 and so on up to 128 pass. The file gives the depth in
  // hex, so 80 means 128.
  if (r.dwM != 0 && (!IsPowerOfTwo(r.dwM) || r.dwM > kMaxTraceDepth)) {
    return StrPrintf("trace depth %Xh is not a power of two of at most %Xh (%u)", r.dwM,
                     kMaxTraceDepth, kMaxTraceDepth);
  }
  if (r.dwN > kMaxTriggerGroups) return StrPrintf("%X trigger groups, at most 2", r.dwN);
  // A start of zero means no external window, as in ClassifyAddress. The end is inclusive, hence
  // the + 1: 10000-1FFFF is exactly 10000 bytes and passes.
  if (r.dwXStart != 0 &&
      (r.dwXEnd < r.dwXStart || uint64_t{r.dwXEnd} - r.dwXStart + 1 > kMaxWindowSize)) {
    return StrPrintf("external window %X-%X is not 1 to 10000 bytes", r.dwXStart, r.dwXEnd);
  }
  return {};
}

void DescriptionReader::EndRecord() {
  ChipRecord* rec = Current();
  if (!rec) {
    Ignore("more than 10 chips; the rest is not used");
    return;
  }
  if (refused_.empty()) {
    const std::string why = CheckRecord(*rec);
    if (!why.empty()) Refuse(why);
  }
  if (refused_.empty()) {
    // Counting the record also opens the next slot, which is still zero from Clear.
    ++t_.count;
    return;
  }
  // The name has to be read before the slot is emptied below.
  const std::string text = platform::StrPrintf("Chip description: chip \"%s\" not used (%s)",
                                               rec->szName, refused_.c_str());
  SettingsTrace(3, text);
  t_.problems.push_back(text);
  // Without this the next record would be refused for this one's reason.
  refused_.clear();
  // The slot is reused; what the file gives the first record alone stays.
  ChipRecord fresh{};
  // The '!' and '"' lines store into record 0 at any point, so refusing the first chip must not
  // lose them. In later slots these fields are zero and copying them changes nothing.
  fresh.dwIfValue = rec->dwIfValue;
  fresh.nIfRegPairs = rec->nIfRegPairs;
  std::copy(std::begin(rec->adwIfRegAddr), std::end(rec->adwIfRegAddr), fresh.adwIfRegAddr);
  std::copy(std::begin(rec->adwIfRegValue), std::end(rec->adwIfRegValue), fresh.adwIfRegValue);
  *rec = fresh;
}

void DescriptionReader::SfrRow(std::string_view value) {
  if (bank_ >= kSfrBanks) return;
  if (bank_rows_ >= kSfrRowsPerBank) return;
  // Banks lie one after another: row 5 of bank 1 is index 2053.
  SfrNameRow& row = t_.sfrNames[static_cast<size_t>(bank_) * kSfrRowsPerBank + bank_rows_++];
  // "%x %x %15s": the row counts even when the line does not scan completely.
  ValueScanner s(value);
  std::string name;
  // If the scan stops before the name, the name stays empty, and ChipSfrNames ends the bank's list
  // at that row.
  s.Hex(row.address) && s.Blanks() && s.Hex(row.mask) && s.Blanks() && s.Word(name, kSfrNameMax);
  CopyText(row.name, name);
  t_.longestSfrName = std::max(t_.longestSfrName, static_cast<int>(name.size()));
}

void DescriptionReader::Finish() {
  if (t_.count == 0) {
    // Nothing the file said survives: the built-in chip is used alone.
    std::vector<std::string> problems = std::move(t_.problems);
    // This calls Clear, which empties the problem list too; that is why the list is moved out
    // first and put back afterwards.
    t_.InstallBuiltIn();
    t_.problems = std::move(problems);
  }
}

}  // namespace

void SfrNameTable::Reset() {
  // Any non-const access to the rows drops zero_, even one that only reads, so the block is kept
  // only when it is surely still zero.
  if (zero_ && rows_) return;
  // A fresh block rather than clearing this one: nothing is written.
  SfrNameRow* rows = static_cast<SfrNameRow*>(std::calloc(kSfrRows, sizeof(SfrNameRow)));
  if (!rows) throw std::bad_alloc();
  // Frees the old block, so pointers and spans into the rows end here. The allocation was checked
  // first, so a failure leaves the old table intact.
  rows_.reset(rows);
  zero_ = true;
}

void SfrNameTable::assign(size_t n, const SfrNameRow& row) {
  // Must come first: it zeroes the rows beyond n, and the fill then marks the table as written.
  Reset();
  std::fill_n(data(), std::min<size_t>(n, kSfrRows), row);
}

ChipTables::ChipTables() { Clear(); }

void ChipTables::Clear() {
  // The zeros matter: the pair counts start from them, and the chip list is appended to by its
  // string length.
  records.fill(ChipRecord{});
  count = 0;
  sfrNames.Reset();
  longestSfrName = kMinSfrNameWidth;
  problems.clear();
}

void ChipTables::InstallBuiltIn() {
  Clear();
  ChipRecord& r = records[0];
  CopyText(r.szName, "TQ710000");
  // No companion program: the suite ships none for the default chip, and
  // start-up's "+CPU *" then finds the chip selected already instead of
  // failing on a load nobody asked for.
  CopyText(r.szChipList, "TQ710000/");
  r.dwRamEnd = 0x800;
  r.dwSfrStart = 0x7F00;
  r.dwSfrSize = 0x100;
  r.dwSfrFixedStart = 0x7F80;
  r.dwSfrFixedEnd = 0x7FFF;
  r.dwSfrFixedMask = 0x55555555;
  // Program memory runs from 0x8000 to 0x7FFFF, so its last address equals the mask in dwH.
  r.dwRomSize = 0x78000;
  r.wRegMask = 0xFFFF;
  r.dwH = 0x7FFFF;
  // Only the addresses are set below; both values stay zero from Clear, as does the SFR bank,
  // which matches the rows written to bank 0.
  r.nInitPairs = 2;
  r.adwInitAddr[0] = 0x10;
  r.adwInitAddr[1] = 0x2;
  size_t i = 0;
  for (const BuiltInSfr& s : kBuiltInSfrs) {
    SfrNameRow& row = sfrNames[i++];
    CopyText(row.name, s.name);
    row.address = s.address;
    row.mask = s.mask;
    longestSfrName = std::max(longestSfrName, static_cast<int>(std::strlen(s.name)));
  }
  count = 1;
}

std::span<const SfrNameRow> ChipTables::ChipSfrNames(const ChipRecord& chip) const {
  if (chip.nSfrBank < 0 || chip.nSfrBank >= kSfrBanks) return {};
  const SfrNameRow* first = sfrNames.data() + static_cast<size_t>(chip.nSfrBank) * kSfrRowsPerBank;
  size_t n = 0;
  while (n < kSfrRowsPerBank && first[n].name[0] != '\0') ++n;
  // The span points into sfrNames and owns nothing, so it must not be kept across a Clear or
  // another read.
  return {first, n};
}

void ReadChipDescription(std::string_view text, ChipTables& tables) {
  tables.Clear();
  DescriptionReader reader(tables);
  int number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // A last line without a newline is still read, and a final newline adds no empty line. Numbers
    // count from 1.
    if (end == std::string_view::npos) end = text.size();
    reader.Line(++number, text.substr(pos, end - pos));
    pos = end + 1;
  }
  reader.Finish();
}

void LoadChipDescriptionFile(const std::string& path, ChipTables& tables) {
  std::string text;
  std::string error;
  if (path.empty() || !platform::ReadWholeFile(platform::ToSlashes(path), text, &error, kMaxFileSize)) {
    // A missing description is usual (no adapter chosen yet): no message.
    if (!path.empty()) SettingsTrace(1, "Chip description " + path + ": " + error);
    // Empty text holds no records, so the reader's Finish installs the built-in chip.
    text.clear();
  }
  ReadChipDescription(text, tables);
}

ChipTables& TheChipTables() {
  // Built on the first call and empty, with count 0, until a description is loaded.
  static ChipTables tables;
  return tables;
}

// CIniInfo::Load must have run, since it sets the path; an empty path gives the built-in chip.
void LoadChipDescription(const CIniInfo& ini) { LoadChipDescriptionFile(ini.m_strZldFile, TheChipTables()); }
