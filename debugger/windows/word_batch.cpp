/*
 * Runs the word-space commands (read, write, fill, compare, test, wait) and starts batch files
 * with RUN. OnCommand picks a handler by the first token; the handler parses its operands, moves
 * 16-bit words between the target and the shared m_buffer, and prints to the console. The last
 * bank and next address carry over between commands, so a later one may leave them out. Handlers
 * return 0 when the command is not taken or its operands are refused, and 1 once it was carried
 * out, even if a comparison failed.
 */
#include "debugger/windows/word_batch.h"

#include <algorithm>

#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/string_table.h"
#include "debugger/target/cio.h"
#include "debugger/target/io_lock.h"
#include "platform/text.h"

namespace dbgwin {

namespace {

enum WordOp { kRun, kRead, kWrite, kFill, kCompare, kTest, kWait };

// Both names carry the '#'; the plain form is derived from them by skipping that first character.
struct WordName {
  const char* full;
  const char* brief;  // null: none
  WordOp op;
};

// The words in the order they are tried; the plain forms are the same
// words without '#', taken only while a batch RUN started runs.
constexpr WordName kWords[] = {
    {"#READ", "#D", kRead},       {"#WRITE", "#E", kWrite}, {"#FILL", "#F", kFill},
    {"#COMPARE", "#C", kCompare}, {"#TEST", "#T", kTest},   {"#WAIT", nullptr, kWait},
};

constexpr const char* kRunFilter = "ZEM Batch files (*.cmd)|*.cmd|All Files (*.*)|*.*||";

// With plain set, name + 1 drops the '#', so "#READ" matches "READ" and "#D" matches "D".
bool Is(const std::string& word, const char* name, bool plain) {
  if (name == nullptr) return false;
  return platform::EqualsNoCase(word, plain ? name + 1 : name);
}

// A 16-bit value of one whole token.
bool WordValue(const std::string& text, uint32_t& value) {
  return !text.empty() && CDialogCommand::ScanExpression(text, value) && value < 0x10000;
}

}  // namespace

CWordBatch::CWordBatch(CIo& io, IWordBatchRunner& batch, IWordFollower* follower)
    : m_io(io), m_batch(batch), m_pFollower(follower), m_buffer(kBankWords, 0) {}

// Only reads shift the low banks by kReadFunctionOffset; writes pass the bank number unchanged.
int CWordBatch::ReadFunction(uint16_t bank) {
  return bank < kLowBanks ? bank + kReadFunctionOffset : bank;
}

int CWordBatch::OnCommand(CDialogCommand& command) {
  if (command.TokenCount() == 0) return 0;
  const std::string& word = command.m_astrTokens[0];
  if (platform::EqualsNoCase(word, "RUN")) return RunBatch(command);
  // The '#' forms are tried first. The plain pass is reached only while m_bRun is set, so at other
  // times a bare "D" or "E" falls through with 0 and is not claimed here.
  for (const bool plain : {false, true}) {
    if (plain && !m_bRun) break;
    for (const WordName& name : kWords) {
      if (!Is(word, name.full, plain) && !Is(word, name.brief, plain)) continue;
      MarkWordSpaceWord(command);
      switch (name.op) {
        case kRead:
          return WordRead(command);
        case kWrite:
          return WordWrite(command);
        case kFill:
          return WordFill(command);
        case kCompare:
          return WordCompare(command, false);
        case kTest:
          return WordCompare(command, true);
        case kWait:
          return WordWait(command);
        case kRun:
          break;
      }
      return 0;
    }
  }
  return 0;
}

// m_bRun is dropped here and not when the batch ends, so the plain forms stay valid until the
// first idle call after the runner has stopped.
void CWordBatch::OnIdle() {
  if (m_bRun && !m_batch.BatchRunning()) m_bRun = false;
}

// Rewrites the token and the command word to the '#' form. Each is tested first, so a word that
// already has the mark does not get a second one.
void CWordBatch::MarkWordSpaceWord(CDialogCommand& command) {
  std::string& word = command.m_astrTokens[0];
  if (word.empty() || word[0] != '#') word.insert(0, 1, '#');
  if (!command.m_strCommandWord.empty() && command.m_strCommandWord[0] != '#') {
    command.m_strCommandWord.insert(0, 1, '#');
  }
}

// Returns how many operands formed the range (0, 1 or 2), or -1 for a bad one; callers compare
// this with the form they need. On -1 the range is left unwritten.
int CWordBatch::ParseWordRange(const CDialogCommand& command, WordRange& range) const {
  const int operands = command.TokenCount() - 1;
  if (operands <= 0) {
    // With no operands the range continues where the last command left off, cut at 0xFFFF so it
    // stays inside the bank.
    range.bank = m_nLastBank;
    range.start = m_nNextAddress;
    range.end =
        static_cast<uint16_t>(std::min<uint32_t>(uint32_t{range.start} + kDefaultSpan, 0xFFFF));
    return 0;
  }
  const std::string& first = command.m_astrTokens[1];
  uint32_t value = 0;
  if (first.empty() || !CDialogCommand::ScanExpression(first, value)) return -1;
  // The bank is in bits 16 to 23 and the address in the low 16 bits: 0x21234 is bank 2, address
  // 0x1234.
  uint16_t bank = static_cast<uint16_t>(value >> 16 & 0xFF);
  // A plain address stays in the last bank; "0:..." asks for bank 0.
  if (bank == 0 && first.find(':') == std::string::npos) bank = m_nLastBank;
  const uint32_t start = value & 0xFFFF;
  uint32_t end = start + kDefaultSpan;
  int result = 1;
  if (operands >= 2) {
    const std::string& second = command.m_astrTokens[2];
    uint32_t number = 0;
    // A leading L marks a length: start 0x100 with length 0x10 ends at 0x10F. If the rest is no
    // number, the whole token is tried as an end address instead.
    if (second.size() > 1 && (second[0] == 'L' || second[0] == 'l') &&
        WordValue(second.substr(1), number)) {
      // A length of no words is no range.
      if (number == 0) return -1;
      end = start + number - 1;
    } else if (WordValue(second, number)) {
      // An end below the start is raised to it, giving a range of one word.
      end = std::max(number, start);
    } else {
      return -1;
    }
    result = 2;
  }
  range.bank = bank;
  range.start = static_cast<uint16_t>(start);
  range.end = static_cast<uint16_t>(std::min<uint32_t>(end, 0xFFFF));
  return result;
}

void CWordBatch::ReadWords(const WordRange& range) {
  IoLockGuard guard(m_io.Lock);
  m_io.IoReadRaw(m_buffer.data(), ReadFunction(range.bank), range.start,
                 static_cast<int>(range.Count()));
}

void CWordBatch::WriteWords(uint16_t bank, uint16_t start, uint32_t count) {
  m_io.RawAccess(CIo::kOpSet, m_buffer.data(), bank, start, static_cast<int>(count));
}

int CWordBatch::RunBatch(CDialogCommand& command) {
  command.m_strDefaultExt = "cmd";
  command.m_strFilter = kRunFilter;
  std::string file;
  // m_bRun is set only after StartBatch succeeds, so a missing file name or a failed start does
  // not turn on the plain forms.
  if (command.Match(1, "%F", &file) == 0) return 0;
  if (!m_batch.StartBatch(file, command.m_astrTokens)) {
    // Too deep a nesting has ended every level; the executor says so.
    command.m_nErrorCode = kStrInvalidParameter;
    command.m_strErrorParam = file;
    return 0;
  }
  m_bRun = true;
  return 1;
}

int CWordBatch::WordRead(CDialogCommand& command) {
  WordRange range;
  const int form = ParseWordRange(command, range);
  // Refuses surplus operands: a third one makes TokenCount() - 1 equal 3 while form is at most 2.
  if (form < 0 || form != command.TokenCount() - 1) return 0;
  m_nLastBank = range.bank;
  // The next address wraps within the bank: after a read ending at 0xFFFF it is 0.
  m_nNextAddress = static_cast<uint16_t>((uint32_t{range.end} + 1) & 0xFFFF);
  // The follower is told only when a lone address was given, not for a continued read or an
  // explicit range.
  if (form == 1 && m_pFollower != nullptr) m_pFollower->FollowWord(range.bank, range.start);
  // The whole range is fetched before printing starts, so an abort cuts the output short but not
  // the target read.
  ReadWords(range);
  // Word by word, so an abort message follows the last word shown.
  for (uint32_t i = 0; i < range.Count(); ++i) {
    if (CheckAbortKey() != 0) break;
    if (i % 8 == 0) {
      PrintConsole("%s* %X:%04X ", i == 0 ? "" : "\n", range.bank, range.start + i);
    }
    PrintConsole(" %04X", m_buffer[i]);
  }
  PrintConsole("\n");
  return 1;
}

int CWordBatch::WordWrite(CDialogCommand& command) {
  WordRange range;
  const int form = ParseWordRange(command, range);
  // The first data word stands where a range's second operand would, so ParseWordRange normally
  // returns 2 here. The end it works out is ignored; the number of data words sets the length.
  if (form != 1 && form != 2) return 0;
  std::vector<uint16_t> words;
  if (command.TokenCount() < 3 || command.Match(2, "%I", &words) != -1 || words.empty()) return 0;
  const uint32_t room = kBankWords - range.start;
  if (words.size() > room) {
    // A write never runs on into the next bank: the first word past the
    // bank's end is refused.
    command.SetParamError(static_cast<int>(2 + room));
    return 0;
  }
  m_nLastBank = range.bank;
  // Pointing back at the start lets a read without operands show what was just written.
  m_nNextAddress = range.start;
  std::copy(words.begin(), words.end(), m_buffer.begin());
  WriteWords(range.bank, range.start, static_cast<uint32_t>(words.size()));
  return 1;
}

// Needs both range operands, with the pattern from token 3 on. The remembered bank and address
// change only after everything has parsed.
bool CWordBatch::TakeRangeAndPattern(CDialogCommand& command, WordRange& range,
                                     std::vector<uint16_t>& pattern) {
  if (ParseWordRange(command, range) != 2) return false;
  if (command.TokenCount() < 4 || command.Match(3, "%I", &pattern) != -1 || pattern.empty()) {
    return false;
  }
  m_nLastBank = range.bank;
  m_nNextAddress = range.start;
  return true;
}

int CWordBatch::WordFill(CDialogCommand& command) {
  WordRange range;
  std::vector<uint16_t> pattern;
  if (!TakeRangeAndPattern(command, range, pattern)) return 0;
  // The pattern repeats and may be cut off at the end: two words A B over five cells give A B A B
  // A.
  for (uint32_t i = 0; i < range.Count(); ++i) m_buffer[i] = pattern[i % pattern.size()];
  WriteWords(range.bank, range.start, range.Count());
  return 1;
}

int CWordBatch::WordCompare(CDialogCommand& command, bool testMode) {
  WordRange range;
  std::vector<uint16_t> pattern;
  if (!TakeRangeAndPattern(command, range, pattern)) return 0;
  m_io.RawAccess(CIo::kOpGet, m_buffer.data(), ReadFunction(range.bank), range.start,
                 static_cast<int>(range.Count()));
  uint32_t mismatches = 0;
  for (uint32_t i = 0; i < range.Count(); ++i) {
    const uint16_t expected = pattern[i % pattern.size()];
    if (m_buffer[i] == expected) continue;
    // Only the first mismatch is printed in detail; the rest are just counted for the summary
    // line.
    if (mismatches++ == 0) {
      PrintConsole("* Data unmatched %X:%04X=%04X != %04X\n", range.bank, range.start + i,
                   m_buffer[i], expected);
    }
  }
  if (mismatches == 0) return 1;
  PrintConsole("* ERROR : %d Data unmatched\n", static_cast<int>(mismatches));
  if (!m_batch.BatchRunning()) return 1;
  // During a batch, a failed test ends every nesting level, while a failed compare pauses for a
  // key and lets the batch go on.
  if (testMode) {
    m_batch.EndAllBatches();
  } else {
    PrintConsole("* Push any key to continue batch\n");
    m_batch.WaitForKey();
  }
  return 1;
}

int CWordBatch::WordWait(CDialogCommand& command) {
  // Without an operand the wait is one tenth of a second, 100 ms.
  uint64_t tenths = 1;
  if (command.TokenCount() > 2) return 0;
  if (command.TokenCount() == 2) {
    // Decimal digits only: a sign or a count past 32-bit milliseconds would
    // wrap to some other wait.
    const std::string& count = command.m_astrTokens[1];
    // Ten digits at most keep the sum far below the 64-bit limit, so the range test after the loop
    // sees the true value.
    if (count.empty() || count.size() > 10) return 0;
    tenths = 0;
    for (const char c : count) {
      if (c < '0' || c > '9') return 0;
      tenths = tenths * 10 + static_cast<uint64_t>(c - '0');
    }
    if (tenths > kMaxWaitTenths) return 0;
  }
  // "25" waits 2500 ms. Outside a batch the operand is still checked, but no wait takes place.
  if (m_batch.BatchRunning()) m_batch.WaitTimed(static_cast<uint32_t>(tenths * 100));
  return 1;
}

}  // namespace dbgwin
