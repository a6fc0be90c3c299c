/*
 * Runs the line assembler and the U listing from one table of command rows. A sets the assemble
 * address and puts it in the command line as a prompt; the line typed after it comes back with
 * that address as token 0 and goes through AssembleLine, which encodes it, writes target memory,
 * broadcasts the change and prompts for the following address. U keeps a separate address, so
 * listing code does not move the place where assembling continues.
 */
#include "debugger/command/assemble.h"

#include <vector>

#include "debugger/command/string_table.h"
#include "debugger/core/isa/decoder.h"
#include "platform/strformat.h"

namespace isa {
namespace {

// String-table numbers of the errors the line assembler records.
const char* const kCommandWord = "A";

// Used when A is given no address and the remembered one is not code on the current chip.
constexpr uint32_t kDefaultCodeAddress = 0x8000;
constexpr uint32_t kListEnd = 0xFFFFFFFE;
constexpr size_t kListLines = 10;

}  // namespace

CAssemble::CAssemble(ITargetMemory& target, IAssembleHost& host, ISymbolNames* symbols)
    : target_(target), host_(host), symbols_(symbols) {}

std::span<const CommandRow<CAssemble, IAssembleCommand>> CAssemble::Rows() {
  using Row = CommandRow<CAssemble, IAssembleCommand>;
  // Of the three instruction rows only the one with a typed address asks for the address check.
  // All three store their address in m_nAssembleAddress, so after a line assembled at the PC,
  // "====:" continues behind that instruction.
  static constexpr Row kRows[] = {
      {{"A+", "[address]", "assembles lines typed after the prompt, from the address"},
       &CAssemble::CommandA},
      {{"%P:+", "instruction", "address: assembles one instruction at the address"},
       [](CAssemble& family, IAssembleCommand& command, const WordHit& hit) {
         return family.AssembleLine(command, hit.values[0], true);
       },
       {.capture = WordCapture::kValue}},
      {{"====:+", "instruction", "assembles one instruction at the next address of A"},
       [](CAssemble& family, IAssembleCommand& command, const WordHit&) {
         return family.AssembleLine(command, family.m_nAssembleAddress, false);
       }},
      {{".:+", "instruction", "assembles one instruction at the PC"},
       [](CAssemble& family, IAssembleCommand& command, const WordHit&) {
         return family.AssembleLine(command, family.target_.GetPC(), false);
       }},
      {{"U", "[range]", "lists the code as disassembly"}, &CAssemble::CommandU},
  };
  return kRows;
}

std::span<const CommandWord> CAssemble::Words() { return RowWords<&CAssemble::Rows>(); }

int CAssemble::Execute(IAssembleCommand& command) { return DispatchRows(*this, command, Rows()); }

void CAssemble::Prompt(uint32_t address) {
  host_.SetCommandLineText(platform::StrPrintf("%06X: ", address));
}

// Match returns -1 only when the pattern took every token, so leftover tokens count as a failure
// here: the result is 0 and neither the address nor the prompt mode changes.
int CAssemble::CommandA(IAssembleCommand& command) {
  uint32_t address = 0;
  if (command.Match(0, "A+") == -1) {
    if (!IsCode(m_nAssembleAddress)) m_nAssembleAddress = kDefaultCodeAddress;
  } else if (command.Match(0, "A+ %v", &address) == -1) {
    m_nAssembleAddress = address;
  } else {
    return 0;
  }
  Prompt(m_nAssembleAddress);
  m_bPromptMode = 1;
  return 1;
}

int CAssemble::AssembleLine(IAssembleCommand& command, uint32_t address, bool check_address) {
  const size_t count = command.TokenCount();
  if (count == 1) {  // the bare prompt ends prompting
    m_bPromptMode = 0;
    return 1;
  }
  // An odd or non-code address also ends prompting, unlike an encoding error below, which offers
  // the same address again.
  if (check_address && ((address & 1) != 0 || !IsCode(address))) {
    command.SetError(kStrInvalidParameter, kCommandWord, command.Token(0));
    m_bPromptMode = 0;
    return 0;
  }
  // Stored before encoding, so after a failed line "====:" tries again at this same address.
  m_nAssembleAddress = address;

  std::vector<std::string> tokens;
  for (size_t i = 1; i < count; ++i) tokens.push_back(command.Token(i));
  AssembledInstruction result = AssembleInstruction(tokens, address, command);
  if (!result.ok) {
    if (m_bPromptMode == 1) Prompt(address);
    // The assembler counts from the first token after the address. With three tokens on the line,
    // a furthest token of 1 becomes 2 and names the last token; 2 becomes 3, which is past the
    // end, so the error is a missing parameter.
    size_t furthest = result.furthest_token + 1;  // the address is token 0
    if (furthest < count) {
      command.SetError(kStrInvalidParameter, kCommandWord, command.Token(furthest));
    } else {
      command.SetError(kStrMissingParameter, kCommandWord, "<EOL>");
    }
    return 0;
  }

  std::vector<uint8_t> bytes = result.Bytes();
  if (!target_.WriteMemory(address, bytes.data(), bytes.size())) {
    // Memory that refuses the write (outside every mapped area) must not
    // look assembled: report the address and offer the same prompt again.
    if (m_bPromptMode == 1) Prompt(address);
    command.SetError(kStrInvalidParameter, kCommandWord, command.Token(0));
    return 0;
  }
  // The kind of the first byte alone decides which event goes out.
  bool window_ram = (target_.ClassifyAddressRange(address, address) & kKindWindowRamBit) != 0;
  host_.Broadcast(window_ram ? AssembleEvent::kMemoryChanged : AssembleEvent::kMemoryReloaded, 0);
  // A 4-byte instruction at 0x8000 moves the address to 0x8004. Where the code area ends there, no
  // further prompt is offered.
  m_nAssembleAddress = address + result.length;
  if (m_bPromptMode == 1 && IsCode(m_nAssembleAddress)) Prompt(m_nAssembleAddress);
  return 1;
}

int CAssemble::CommandU(IAssembleCommand& command) {
  uint32_t start = 0, end = kListEnd;
  size_t limit = kListLines;
  if (command.Match(0, "U") == -1) {
    start = m_nListAddress;
  } else if (command.Match(0, "U %v", &start) == -1) {
    // ten lines from that address
  } else if (command.MatchRange(0, "U %w", start, end) == -1) {
    // The count is raised before it is compared, so it starts at 1 and a limit of 0 never stops
    // the loop.
    limit = 0;  // a range lists every instruction in it
  } else {
    // One operand that is neither a code address nor a code range: that
    // operand is wrong, not missing.
    if (command.TokenCount() == 2) command.SetError(kStrInvalidParameter, "U", command.Token(1));
    return 0;
  }
  // An odd start is rounded down: 0x8003 lists from 0x8002.
  start &= ~1u;
  host_.Broadcast(AssembleEvent::kGotoCode, start);

  // 64 bits, so an address near the top cannot wrap back into the range.
  uint64_t address = start;
  size_t lines = 0;
  while (address <= end) {
    uint32_t at = static_cast<uint32_t>(address);
    // Ends the listing at the first address that is not code, even inside a given range.
    if (!IsCode(at)) break;
    if (host_.CheckAbortKey()) {
      host_.PrintConsole("\n\n* Command Aborted\n");
      break;
    }
    uint32_t length = GetInstructionLength(target_, at);
    std::string line = platform::StrPrintf("* %06X: ", at);
    FormatInstructionBytes(ListingKind::kCode, length, at, line);
    line += DisassembleInstruction(at);
    host_.PrintConsole(line + "\n");
    address += length;
    if (++lines == limit) break;
  }
  // The first address not listed, also after an abort: ten 2-byte instructions from 0x8000 leave
  // 0x8014 for the next plain U.
  m_nListAddress = static_cast<uint32_t>(address);
  return 1;
}

std::string CAssemble::DisassembleInstruction(uint32_t address) {
  return isa::DisassembleInstruction(target_, address, symbols_);
}

void CAssemble::FormatInstructionBytes(ListingKind kind, uint32_t count, uint32_t address,
                                       std::string& text) {
  isa::FormatInstructionBytes(target_, kind, count, address, text);
}

std::string CAssemble::FormatDataDirective(ListingKind kind, uint32_t count, uint32_t address) {
  return isa::FormatDataDirective(target_, symbols_, kind, count, address);
}

}  // namespace isa
