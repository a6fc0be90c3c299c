#include "debugger/target/trace_line.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "debugger/core/isa/decoder.h"
#include "debugger/core/isa/disassembler.h"
#include "debugger/core/isa/listing.h"
#include "debugger/target/cio.h"
#include "debugger/target/io_code_map.h"
#include "debugger/target/trace_list.h"
#include "platform/strformat.h"

namespace {

constexpr size_t kAddressColumn = 2;
constexpr size_t kBytesColumn = 10;
constexpr size_t kDisassemblyColumn = 21;

// Writes into the caller's line without ever passing its end. The last
// byte is kept for the terminator, and a field that is cut terminates the
// line there, so the buffer always stays a C string once anything was cut.
class LineWriter {
 public:
  LineWriter(char* text, size_t size) : text_(text), size_(size) {}

  void Put(size_t column, std::string_view field, bool terminate) {
    if (size_ == 0) return;
    const size_t last = size_ - 1;
    const size_t end = column + field.size();
    for (size_t i = 0; i < field.size() && column + i < last; ++i) text_[column + i] = field[i];
    if (end > last) {
      text_[last] = '\0';
    } else if (terminate) {
      text_[end] = '\0';
    }
  }
  void PutChar(size_t column, char c) { Put(column, std::string_view(&c, 1), false); }

 private:
  char* text_;
  size_t size_;
};

// Six upper-case hexadecimal digits, or asterisks when the value needs more.
std::string SixHexDigits(uint32_t value) {
  return value > 0xFFFFFF ? std::string("******") : platform::StrPrintf("%06X", value);
}

void InstructionLine(CIo& io, uint32_t word, LineWriter& line, isa::ISymbolNames* symbols) {
  const uint32_t address = word & 0xFFFFFF;
  if (word & kTraceEntryInterrupt) {
    line.PutChar(0, 'I');
  } else if (word & kTraceEntryBranch) {
    line.PutChar(0, 'B');
  }
  line.Put(kAddressColumn, SixHexDigits(address), false);

  // The code reads below take the target I/O lock by themselves.
  CIoCodeMap code(io);
  const uint32_t length = (address & 1) != 0 ? 1 : isa::GetInstructionLength(code, address);
  std::string bytes;
  isa::FormatInstructionBytes(code, isa::ListingKind::kCode, length, address, bytes);
  line.Put(kBytesColumn, bytes, true);
  // Instructions are at most two words, so the byte column ends by column
  // 19 and the disassembly overwrites only its padding.
  line.Put(kDisassemblyColumn, isa::DisassembleInstruction(code, address, symbols), true);
}

}  // namespace

bool FormatTraceLine(CIo& io, uint32_t entry, char* text, size_t size,
                     isa::ISymbolNames* symbols) {
  uint32_t value[2] = {entry, 0};
  if (io.DtIodTrcInfo(CIo::kOpGet, value) == 0) return false;
  const uint32_t word = value[1];

  LineWriter line(text, size);
  const uint32_t kind = TraceWordKind(word);
  const bool noAddress = (word & 0xFFFFFF) == 0;
  if (kind == kTraceMarkStart) {
    line.Put(
        0,
        "        === Execution begin address is " + SixHexDigits(TraceWordAddress(word)) + " ===",
        true);
  } else if (kind == kTraceMarkLostStart && noAddress) {
    line.Put(0, "        === Trace was wraprounded ===", true);
  } else if (kind == kTraceMarkEnd) {
    line.Put(
        0, "        === Execution end address is " + SixHexDigits(TraceWordAddress(word)) + " ===",
        true);
  } else if (kind == kTraceMarkRunning && noAddress) {
    line.Put(0, "        === CPU is still running ===", true);
  } else if (kind < kTraceMarkStart) {
    // A raw word of the back end: its event type and interrupt bit.
    line.Put(
        0,
        platform::StrPrintf("                Type=%u Int=%u Addr=", word >> 29, (word >> 28) & 1) +
            SixHexDigits(TraceWordAddress(word)),
        true);
  } else if (kind == kTraceKindExecuted) {
    InstructionLine(io, word, line, symbols);
  } else {
    // An unmatched word (its kind and context column) at the walk's address.
    line.Put(0,
             platform::StrPrintf("                **** Invalid Trace data (PC=%05X Code=%X%X) ****",
                                 (word & 0xFFFFF) * 2, (word >> 24) & 0xF, (word >> 20) & 0xF),
             true);
  }
  return true;
}
