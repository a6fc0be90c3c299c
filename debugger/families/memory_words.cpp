// The memory words of CDebug2Command: dump, entry and its prompt line,
// fill, move, search, the output port, raw emulator writes and the variable
// query of the code window.
#include <algorithm>
#include <string>

#include "debugger/command/command_environment.h"
#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/notify_codes.h"
#include "debugger/command/string_table.h"
#include "debugger/families/debug2_command.h"
#include "debugger/target/cio.h"
#include "platform/strformat.h"

namespace {

// The formats of the dump words by their rows' arg; -1: the last format.
constexpr int kDumpFormats[] = {-1,         kDumpAscii,       kDumpBytes,
                                kDumpWords, kDumpDoubleWords, kDumpAttributes};

// The entry prompt's line, which EntryPrompt matches again.
constexpr const char* kEntryPromptPattern = "[%P]-%P";

// The first address beyond the chip's map: no address from it up holds
// memory (kind 15 runs from there to the top).
uint64_t MapEnd(CIo& io) {
  constexpr uint32_t kBeyond = MemoryKindBit(kKindNone);
  uint64_t low = 0, high = uint64_t{1} << 32;
  while (low < high) {
    const uint64_t mid = (low + high) / 2;
    if (io.ClassifyAddressRange(static_cast<uint32_t>(mid), 0xFFFFFFFFu) == kBeyond) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return low;
}

// The bytes of one E, F or M go in one at a time wherever there is memory
// to take them; a byte in a gap of the map or beyond it, or one the target
// refuses, is left out and the write goes on.
class ByteWriter {
 public:
  explicit ByteWriter(CIo& io) : io_(io), mapEnd_(MapEnd(io)) {}

  // No address from here up holds memory.
  uint64_t End() const { return mapEnd_; }
  void Write(uint64_t address, uint32_t value) {
    constexpr uint32_t kNoMemory =
        MemoryKindBit(kKindRamGap) | MemoryKindBit(kKindXGap) | MemoryKindBit(kKindNone);
    const uint32_t at = static_cast<uint32_t>(address);
    const uint32_t kinds = address < mapEnd_ ? io_.ClassifyAddressRange(at, at) : kNoMemory;
    if ((kinds & kNoMemory) != 0 || io_.WriteValue(at, value, 1) == 0) {
      LeftOut(address);
      return;
    }
    rom_ = rom_ || (kinds & MemoryKindBit(kKindRom)) != 0;
  }
  // A byte (the first of a run, say) that reaches no memory; the lowest
  // such address is the one reported.
  void LeftOut(uint64_t address) {
    if (!leftOut_ || address < first_) first_ = address;
    leftOut_ = true;
  }
  bool Rom() const { return rom_; }
  // The address of the first byte left out, for the report; empty when
  // every byte went in.
  std::string LeftOutText() const {
    return leftOut_ ? platform::StrPrintf("%llX", static_cast<unsigned long long>(first_))
                    : std::string();
  }

 private:
  CIo& io_;
  const uint64_t mapEnd_;
  bool leftOut_ = false;
  bool rom_ = false;
  uint64_t first_ = 0;
};


int UnitSize(int format) {
  switch (format) {
    case kDumpWords:
      return 2;
    case kDumpDoubleWords:
      return 4;
    default:
      return 1;
  }
}

constexpr int kDumpLines = 4;
constexpr uint32_t kRawFunction = 10;
constexpr uint32_t kRawWordsEnd = 0x8000;

}  // namespace

std::span<const CommandRow<CDebug2Command>> CDebug2Command::MemoryRows() {
  using Row = CommandRow<CDebug2Command>;
  constexpr Row::Function kDump = [](CDebug2Command& family, CDialogCommand& c,
                                     const WordHit& hit) {
    const int format = kDumpFormats[hit.arg];
    return family.Dump(c, format < 0 ? family.m_nDumpFormat : format);
  };
  static constexpr Row kRows[] = {
      {{"D+", "[range]", "dumps memory in the last format"}, kDump, {.arg = 0}},
      {{"DA+", "[range]", "dumps memory as bytes and text"}, kDump, {.arg = 1}},
      {{"DB+", "[range]", "dumps memory as bytes"}, kDump, {.arg = 2}},
      {{"DW+", "[range]", "dumps memory as words"}, kDump, {.arg = 3}},
      {{"DD+", "[range]", "dumps memory as double words"}, kDump, {.arg = 4}},
      {{"DF+", "[range]", "dumps the access flags of each address"}, kDump, {.arg = 5}},
      {{"E+", "address [values]", "enters values into memory, or prompts for them"},
       &CDebug2Command::Entry},
      {{"F+", "range values", "fills memory with the values"}, &CDebug2Command::Fill},
      {{"M+", "range address", "moves memory to another address"}, &CDebug2Command::Move},
      {{"S+", "range values", "searches memory for the values"}, &CDebug2Command::Search},
      {{"OUTPUT", "value [CYCLE]",
        "writes the value to the output port every 50 ms, counting up with CYCLE"},
       &CDebug2Command::Output},
      {{"SAVEROM+", "file", "saves the ROM image as Intel HEX"}, &CDebug2Command::SaveRom},
      {{"RESTOREROM+", "file", "restores the ROM image from Intel HEX"},
       &CDebug2Command::RestoreRom},
      {{"ER_", "address words", "writes raw words while the target runs"},
       &CDebug2Command::EmulatorWrite},
      {{"VARVAL", "variable", "shows the value of a C variable"},
       &CDebug2Command::VariableValue},
      {{kEntryPromptPattern, "", "the entry prompt's line: the next values for memory"},
       &CDebug2Command::EntryPrompt, {.capture = WordCapture::kTwoValues}},
  };
  return kRows;
}

std::span<const CommandWord> CDebug2Command::MemoryWords() { return RowWords<&CDebug2Command::MemoryRows>(); }

int CDebug2Command::MemoryCommand(CDialogCommand& command) {
  return DispatchRows(*this, command, MemoryRows());
}

int CDebug2Command::Dump(CDialogCommand& command, int format) {
  uint64_t start = m_dwDumpAddress;
  uint64_t end = 0xFFFFFFFF;
  int lines = kDumpLines;
  uint32_t value = 0;
  AddressRange range;
  if (command.Match(1, "%Y", &range) == -1) {
    start = range.start;
    end = range.end;
    lines = -1;
  } else if (command.Match(1, "%V", &value) == -1) {
    start = value;
  } else if (command.TokenCount() != 1) {
    return 0;
  }

  const int size = UnitSize(format);
  std::string text;
  uint64_t a = start;
  bool aborted = false;
  for (;;) {
    // Whole lines are out before the abort message follows them.
    if ((a - start) % 16 == 0 && !text.empty()) {
      PrintConsole("%s", text.c_str());
      text.clear();
    }
    if (CheckAbortKey() != 0) {
      aborted = true;
      break;
    }
    if ((a - start) % 16 == 0) platform::StrAppendf(text, "* %08X ", static_cast<uint32_t>(a));
    const uint32_t at = static_cast<uint32_t>(a);
    uint32_t unit = 0;
    switch (format) {
      case kDumpAscii:
        unit = m_ctx.io->ReadValue(at, 1);
        text += unit >= 0x20 && unit <= 0x7E ? static_cast<char>(unit) : '.';
        break;
      case kDumpAttributes: {
        uint8_t flags = 0;
        m_ctx.io->GetMemoryAttributes(&flags, at, 1);
        unit = flags;
        platform::StrAppendf(text, "%02X ", unit);
        break;
      }
      default:
        unit = m_ctx.io->ReadValue(at, size);
        platform::StrAppendf(text, size == 1 ? "%02X " : size == 2 ? "%04X " : "%08X ", unit);
        break;
    }
    CommandEnv().last_value = unit;
    a += static_cast<uint64_t>(size);
    // The range end is tested before the line break, so a dump that ends
    // on a line end gets one line end, not an empty line as well.
    if (a - 1 >= end) break;
    if ((a - start) % 16 == 0) {
      if (lines > 0 && --lines == 0) break;
      text += '\n';
    }
  }
  if (!aborted) {
    text += '\n';
    PrintConsole("%s", text.c_str());
  }
  m_dwDumpAddress = static_cast<uint32_t>(a);
  m_nDumpFormat = format;
  return 1;
}

void CDebug2Command::PromptAt(uint32_t address) {
  m_dwEditAddress = address;
  SetCommandLineText(
      platform::StrPrintf("[%08X]-%02X ", address, m_ctx.io->ReadValue(address, 1) & 0xFF));
}

void CDebug2Command::EndWrite(CDialogCommand& command, bool rom, const std::string& leftOut) {
  if (rom) Broadcast(ZN_MEMORY_RELOADED);
  Broadcast(ZN_MEMORY_CHANGED);
  if (!leftOut.empty()) Report(command, kStrInvalidParameter, leftOut);
}

uint32_t CDebug2Command::WriteBytes(CDialogCommand& command, uint32_t address,
                                    const std::vector<uint32_t>& bytes) {
  ByteWriter writer(*m_ctx.io);
  uint64_t a = address;
  for (uint32_t byte : bytes) writer.Write(a++, byte);
  EndWrite(command, writer.Rom(), writer.LeftOutText());
  return static_cast<uint32_t>(a);
}

int CDebug2Command::Entry(CDialogCommand& command) {
  uint32_t address = 0;
  std::vector<uint32_t> bytes;
  if (command.TokenCount() == 1) {
    PromptAt(m_dwEditAddress);
    return 1;
  }
  if (command.Match(1, "%V %X", &address, &bytes) == -1) {
    m_dwEditAddress = WriteBytes(command, address, bytes);
    return 1;
  }
  if (command.Match(1, "%V", &address) == -1) {
    PromptAt(address);
    return 1;
  }
  return 0;
}

int CDebug2Command::EntryPrompt(CDialogCommand& command) {
  uint32_t address = 0;
  uint32_t shown = 0;
  const int next = command.Match(0, kEntryPromptPattern, &address, &shown);
  if (next == -1) {
    // Enter on an untouched prompt moves on; anything else typed and
    // removed again leaves the address where it is.
    if (command.m_strText.ends_with("  ")) PromptAt(address + 1);
    return 1;
  }
  if (command.Match(next, ".") == -1) {
    PromptAt(address + 1);
    return 1;
  }
  if (command.Match(next, "-") == -1) {
    PromptAt(address - 1);
    return 1;
  }
  std::vector<uint32_t> bytes;
  if (command.Match(next, "%X", &bytes) == -1) {
    PromptAt(WriteBytes(command, address, bytes));
    return 1;
  }
  return 0;
}

int CDebug2Command::Fill(CDialogCommand& command) {
  AddressRange range;
  std::vector<uint32_t> bytes;
  if (command.Match(1, "%Y %X", &range, &bytes) != -1 || bytes.empty()) return 0;
  ByteWriter writer(*m_ctx.io);
  // Nothing beyond the map is tried, byte by byte.
  const uint64_t end = std::min<uint64_t>(uint64_t{range.end} + 1, writer.End());
  if (range.end >= writer.End()) writer.LeftOut(std::max<uint64_t>(range.start, writer.End()));
  size_t next = 0;
  for (uint64_t a = range.start; a < end; ++a) {
    if (CheckAbortKey() != 0) break;
    writer.Write(a, bytes[next]);
    next = (next + 1) % bytes.size();
  }
  EndWrite(command, writer.Rom(), writer.LeftOutText());
  return 1;
}

int CDebug2Command::Move(CDialogCommand& command) {
  AddressRange range;
  uint32_t destination = 0;
  if (command.Match(1, "%Y %V", &range, &destination) != -1) return 0;
  const uint64_t length = uint64_t{range.end} - range.start + 1;
  // Copying away from the overlap keeps the source intact.
  const bool upward = range.start > destination;
  const bool rom = TouchesRom(range.start, range.end);
  ByteWriter writer(*m_ctx.io);
  // The part of the destination beyond the map is not tried byte by byte.
  const uint64_t reachable = writer.End() > destination ? writer.End() - destination : 0;
  if (length > reachable) writer.LeftOut(uint64_t{destination} + reachable);
  const uint64_t count = std::min(length, reachable);
  for (uint64_t i = 0; i < count; ++i) {
    if (CheckAbortKey() != 0) break;
    const uint64_t offset = upward ? i : count - 1 - i;
    const uint32_t from = static_cast<uint32_t>(range.start + offset);
    writer.Write(destination + offset, m_ctx.io->ReadValue(from, 1));
  }
  EndWrite(command, rom || writer.Rom(), writer.LeftOutText());
  return 1;
}

int CDebug2Command::Search(CDialogCommand& command) {
  AddressRange range;
  std::vector<uint32_t> bytes;
  if (command.Match(1, "%Y %X", &range, &bytes) != -1 || bytes.empty()) return 0;
  for (uint64_t a = range.start; a <= range.end; ++a) {
    if (CheckAbortKey() != 0) break;
    bool match = true;
    {
      IoLockGuard guard(m_ctx.io->Lock);
      for (size_t i = 0; i < bytes.size() && match; ++i) {
        uint8_t byte = 0;
        m_ctx.io->AccessMemory(CIo::kOpGet, &byte, static_cast<uint32_t>(a + i), 1);
        match = byte == bytes[i];
      }
    }
    if (match) {
      PrintConsole("* Address [%08X]\n", static_cast<uint32_t>(a));
      CommandEnv().last_value = static_cast<uint32_t>(a);
    }
  }
  return 1;
}

int CDebug2Command::Output(CDialogCommand& command) {
  uint32_t value = 0;
  uint8_t step = 0;
  if (command.Match(1, "%H CYCLE", &value) == -1) {
    step = 1;
  } else if (command.Match(1, "%H", &value) != -1) {
    return 0;
  }
  if (m_ctx.set_output_port) m_ctx.set_output_port(static_cast<uint8_t>(value), step);
  BatchWait(0, 200);
  return 1;
}

int CDebug2Command::EmulatorWrite(CDialogCommand& command) {
  uint32_t address = 0;
  std::vector<uint32_t> values;
  if (command.Match(1, "%V %X", &address, &values) != -1) return 0;
  if (uint64_t{address} + values.size() > kRawWordsEnd) {
    Report(command, kStrInvalidParameter, command.m_astrTokens[1]);
    return 1;
  }
  for (size_t i = 0; i < values.size(); ++i) {
    const uint16_t word = static_cast<uint16_t>(values[i]);
    IoLockGuard guard(m_ctx.io->Lock);
    m_ctx.io->IoWriteRaw(&word, kRawFunction, static_cast<int>(address + i), 1);
  }
  return 1;
}

int CDebug2Command::VariableValue(CDialogCommand& command) {
  std::string name;
  uint32_t scope = 0;
  bool scoped = false;
  if (command.Match(1, "%s %A", &name, &scope) == -1) {
    scoped = true;
  } else if (command.Match(1, "%s", &name) != -1) {
    return 0;
  }
  if (m_ctx.status_text) m_ctx.status_text(std::string(LoadStringText(kStrIdleStatus)));
  std::string value;
  if (m_ctx.variable_value && m_ctx.variable_value(name, scoped, scope, value)) {
    if (m_ctx.status_text) m_ctx.status_text(name + " = " + value);
  }
  return 1;
}
