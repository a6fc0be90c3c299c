// R and PORT of CDebug1Command: the register block by field, and the named
// special-function registers bit by bit.
#include <string>

#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/notify_codes.h"
#include "debugger/command/string_table.h"
#include "debugger/families/debug1_command.h"
#include "debugger/core/settings/chip_description.h"
#include "debugger/target/cio.h"
#include "debugger/target/io_host.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace {

// Not an index into awR: RegisterWord turns this number into the separate wIrq member.
constexpr int kIrqRegister = 18;

// One readable piece of a 16-bit register word: width bits starting at bit shift of word reg. It
// is offered only when the chip has every bit of mask.
struct RegisterField {
  const char* name;
  const char* assign;  // the assignment pattern
  int reg;
  int shift;
  int width;
  uint32_t mask;  // chip register-mask bits the field needs
};

// Several names may cover the same word: PSW and R14 are both all of word 14, and N is its top
// four bits. Registers prints rows 2 to 12 (N to Z8) by position, so that stretch must keep its
// place and order.
constexpr RegisterField kFields[] = {
    {"SP", "SP=%O", 15, 0, 16, 0x8000},       {"PSW", "PSW=%O", 14, 0, 16, 0x4000},
    {"N", "N=%O", 14, 12, 4, 0x4000},         {"WS", "WS=%O", 14, 11, 1, 0x4000},
    {"IL", "IL=%O", 14, 8, 3, 0x4000},        {"IE", "IE=%O", 14, 7, 1, 0x4000},
    {"S", "S=%O", 14, 6, 1, 0x4000},          {"PT", "PT=%O", 14, 5, 1, 0x4000},
    {"OV", "OV=%O", 14, 4, 1, 0x4000},        {"HC", "HC=%O", 14, 3, 1, 0x4000},
    {"CY", "CY=%O", 14, 2, 1, 0x4000},        {"Z16", "Z16=%O", 14, 1, 1, 0x4000},
    {"Z8", "Z8=%O", 14, 0, 1, 0x4000},        {"R0", "R0=%O", 0, 0, 16, 1u << 0},
    {"R1", "R1=%O", 1, 0, 16, 1u << 1},       {"R2", "R2=%O", 2, 0, 16, 1u << 2},
    {"R3", "R3=%O", 3, 0, 16, 1u << 3},       {"R4", "R4=%O", 4, 0, 16, 1u << 4},
    {"R5", "R5=%O", 5, 0, 16, 1u << 5},       {"R6", "R6=%O", 6, 0, 16, 1u << 6},
    {"R7", "R7=%O", 7, 0, 16, 1u << 7},       {"R8", "R8=%O", 8, 0, 16, 1u << 8},
    {"R9", "R9=%O", 9, 0, 16, 1u << 9},       {"R10", "R10=%O", 10, 0, 16, 1u << 10},
    {"R11", "R11=%O", 11, 0, 16, 1u << 11},   {"R12", "R12=%O", 12, 0, 16, 1u << 12},
    {"R13", "R13=%O", 13, 0, 16, 1u << 13},   {"R14", "R14=%O", 14, 0, 16, 1u << 14},
    {"R15", "R15=%O", 15, 0, 16, 1u << 15},   {"IRQ", "ZZZ=%O", 18, 0, 16, 0xFFFF},
    {"IRQ-0", "ZZZ=%O", 18, 0, 1, 0xFFFF},    {"IRQ-1", "ZZZ=%O", 18, 1, 1, 0xFFFF},
    {"IRQ-2", "ZZZ=%O", 18, 2, 1, 0xFFFF},    {"IRQ-3", "ZZZ=%O", 18, 3, 1, 0xFFFF},
    {"IRQ-4", "ZZZ=%O", 18, 4, 1, 0xFFFF},    {"IRQ-5", "ZZZ=%O", 18, 5, 1, 0xFFFF},
    {"IRQ-6", "ZZZ=%O", 18, 6, 1, 0xFFFF},    {"IRQ-7", "ZZZ=%O", 18, 7, 1, 0xFFFF},
    {"IRQ-8", "ZZZ=%O", 18, 8, 1, 0xFFFF},    {"IRQ-9", "ZZZ=%O", 18, 9, 1, 0xFFFF},
    {"IRQ-A", "ZZZ=%O", 18, 10, 1, 0xFFFF},   {"IRQ-B", "ZZZ=%O", 18, 11, 1, 0xFFFF},
    {"IRQ-C", "ZZZ=%O", 18, 12, 1, 0xFFFF},   {"IRQ-D", "ZZZ=%O", 18, 13, 1, 0xFFFF},
    {"IRQ-E", "ZZZ=%O", 18, 14, 1, 0xFFFF},   {"IRQ-F", "ZZZ=%O", 18, 15, 1, 0xFFFF},
};
// Catches a row added or lost by accident, but not a changed order.
static_assert(std::size(kFields) == 46);

// Returns a reference into the caller's block, so SetField changes that block and not the target.
// Any number but kIrqRegister must be a valid index of awR.
uint16_t& RegisterWord(::DtIodReg& reg, int number) {
  return number == kIrqRegister ? reg.wIrq : reg.awR[number];
}

uint32_t FieldValue(::DtIodReg& reg, const RegisterField& f) {
  // IL has shift 8 and width 3: a word of 0x0500 gives (0x0500 >> 8) & 7 = 5. A width of 16 gives
  // the mask 0xFFFF without overflow, because the shift is done in 32 bits.
  return (RegisterWord(reg, f.reg) >> f.shift) & ((1u << f.width) - 1);
}

void SetField(::DtIodReg& reg, const RegisterField& f, uint32_t value) {
  // Bits outside the field keep their value, and a value too wide for the field is cut to it. For
  // N, bits is 0xF000, so setting 3 in a word of 0x8001 leaves 0x3001.
  const uint32_t bits = ((1u << f.width) - 1) << f.shift;
  uint16_t& word = RegisterWord(reg, f.reg);
  word = static_cast<uint16_t>((word & ~bits) | ((value << f.shift) & bits));
}

// One token matched whole by a pattern.
template <typename... Out>
bool TokenIs(CDialogCommand& command, int index, const char* pattern, Out*... out) {
  // Match may run on past one token, so the result is checked against the very next index. At the
  // last token success comes back as -1 instead; a -1 from an earlier token means the pattern took
  // more than one, which is refused.
  const int next = command.Match(index, pattern, out...);
  return next == index + 1 || (next == -1 && index + 1 == command.TokenCount());
}

void Broadcast(IoHost* host, NotifyCode code, intptr_t value = 0) {
  if (host != nullptr) host->Broadcast(code, value);
}

std::string Bits(uint8_t value, uint32_t mask) {
  std::string out;
  for (int bit = 7; bit >= 0; --bit) {
    // Goes from bit 7 down, so the text reads like a binary number, with a dot for each bit the
    // mask leaves out: value 0xA5 with mask 0xF0 gives "1010....".
    out += (mask >> bit & 1) == 0 ? '.' : (value >> bit & 1) ? '1' : '0';
  }
  return out;
}

}  // namespace

std::span<const CommandRow<CDebug1Command>> CDebug1Command::Rows() {
  using Row = CommandRow<CDebug1Command>;
  static constexpr Row kRows[] = {
      {{"TRACE+", "START|STOP|SAVE file|...", "starts, stops and saves the trace"},
       &CDebug1Command::Trace},
      {{"HBP+", "...", "sets the hardware triggers and breakpoints"}, &CDebug1Command::Hbp},
      {{"R+", "[register=value...]", "shows or sets the registers"},
       [](CDebug1Command& family, CDialogCommand& c, const WordHit&) {
         return family.Registers(c, true);
       }},
      {{"R", "", "while the target runs: shows the interrupt register"},
       [](CDebug1Command& family, CDialogCommand& c, const WordHit&) {
         return family.Registers(c, false);
       }},
      {{"PORT+", "[port [value]]", "shows or sets the ports"}, &CDebug1Command::Port},
  };
  return kRows;
}

std::span<const CommandWord> CDebug1Command::Words() { return RowWords<&CDebug1Command::Rows>(); }

int CDebug1Command::Execute(CDialogCommand& command) {
  // With no target I/O every word is declined here, which lets the handlers use m_ctx.io without a
  // test of their own.
  if (m_ctx.io == nullptr) return 0;
  return DispatchRows(*this, command, Rows());
}

int CDebug1Command::Registers(CDialogCommand& command, bool stopped) {
  CIo& io = *m_ctx.io;
  ::DtIodReg reg{};
  // All display and assignment below works on this one copy of the block; the target is written
  // once at the end, and only if something was assigned.
  io.DtIodReg(&reg, CIo::kOpGet);
  const uint32_t chipMask = io.CurrentChip().wRegMask;
  auto usable = [&](const RegisterField& f) {
    // All mask bits must be present, not just one; the IRQ fields ask for all sixteen. While the
    // target runs, only the interrupt register's fields can be named.
    return (f.mask & chipMask) == f.mask && (stopped || f.reg == kIrqRegister);
  };
  const uint32_t extin = reg.wExtIn & 0xFF;

  if (command.TokenCount() == 1) {
    std::string text;
    if (stopped) {
      platform::StrAppendf(text, "* PC=%06X SP=%04X PSW=%04X\n", reg.dwPC, reg.awR[15], reg.awR[14]);
      text += "*";
      for (int i = 2; i <= 12; ++i) {
        platform::StrAppendf(text, " %s=%X", kFields[i].name, FieldValue(reg, kFields[i]));
      }
    } else {
      platform::StrAppendf(text, "* PC=%06X SP=**** PSW=****\n", reg.dwPC);
      text += "* N=* WS=* IL=* IE=* S=* PT=* OV=* HC=* CY=* Z16=* Z8=*";
    }
    int shown = 0;
    // R14 and R15 are left out because they already appear as PSW and SP. Registers the chip lacks
    // are skipped and not counted, so lines break after five shown: fourteen registers make lines
    // of 5, 5 and 4.
    for (int n = 0; n <= 13; ++n) {
      if ((chipMask >> n & 1) == 0) continue;
      if (shown == 0 || shown == 5 || shown == 10) text += "\n*";
      ++shown;
      if (stopped) {
        platform::StrAppendf(text, " R%d=%04X", n, reg.awR[n]);
      } else {
        platform::StrAppendf(text, " R%d=****", n);
      }
    }
    platform::StrAppendf(text, "\n* EXTIN=%02X\n", extin);
    PrintConsole("%s", text.c_str());
    return 1;
  }

  bool assigned = false;
  bool pcAssigned = false;
  // Tokens are taken from left to right, and queries read the local block, so a field named after
  // its own assignment already shows the new value.
  for (int i = 1; i < command.TokenCount(); ++i) {
    if (TokenIs(command, i, "PC")) {
      PrintConsole("* PC=%06X\n", reg.dwPC);
      CommandEnv().last_value = reg.dwPC;
      continue;
    }
    if (TokenIs(command, i, "EXTIN")) {
      PrintConsole("* EXTIN=%02X\n", extin);
      CommandEnv().last_value = extin;
      continue;
    }
    bool done = false;
    for (const RegisterField& f : kFields) {
      if (usable(f) && TokenIs(command, i, f.name)) {
        const uint32_t value = FieldValue(reg, f);
        // The number of hex digits is the width rounded up to whole digits: 16 bits give 4, while
        // 4, 3 and 1 bits give 1.
        PrintConsole("* %s=%0*X\n", f.name, (f.width + 3) / 4, value);
        CommandEnv().last_value = value;
        done = true;
        break;
      }
    }
    if (done) continue;
    // Assignments need the block as the stopped target holds it.
    const bool canAssign = stopped && reg.dwRunState == CIo::BREAK;
    uint32_t value = 0;
    if (canAssign && TokenIs(command, i, "PC=%v", &value)) {
      reg.dwPC = value;
      assigned = pcAssigned = true;
      continue;
    }
    for (const RegisterField& f : kFields) {
      if (canAssign && usable(f) && TokenIs(command, i, f.assign, &value)) {
        SetField(reg, f, value);
        assigned = done = true;
        break;
      }
    }
    if (done) continue;
    // Leaving here drops the local block, so a bad token also discards the assignments before it
    // on the same line. Values already printed stay printed.
    command.SetParamError(i);
    return 0;
  }
  if (assigned) {
    // A result of 0 from the write skips both notices, though the word still counts as handled.
    if (io.DtIodReg(&reg, CIo::kOpSet) == 0) return 1;
    Broadcast(m_ctx.host, ZN_REGISTERS_CHANGED);
    // Sent only when PC itself was assigned, after the general register notice, so views move to
    // the new address only then.
    if (pcAssigned) Broadcast(m_ctx.host, ZN_SHOW_ADDRESS, reg.dwPC);
  }
  return 1;
}

const ChipRecord& CDebug1Command::PortChip() const {
  const ChipTables& chips = m_ctx.chips != nullptr ? *m_ctx.chips : TheChipTables();
  // With option_o set, the last record of the table supplies the port names instead of the current
  // chip, provided the table is not empty.
  if (m_ctx.option_o && chips.count > 0) return chips.records[static_cast<size_t>(chips.count - 1)];
  return m_ctx.io->CurrentChip();
}

int CDebug1Command::Port(CDialogCommand& command) {
  const ChipTables& chips = m_ctx.chips != nullptr ? *m_ctx.chips : TheChipTables();
  const std::span<const SfrNameRow> rows = chips.ChipSfrNames(PortChip());
  auto print = [&](const SfrNameRow& row) {
    uint8_t byte = 0;
    // Reads the target for each printed row, so a port named twice on one line is read twice.
    m_ctx.io->AccessMemory(CIo::kOpGet, &byte, row.address, 1);
    PrintConsole("* %-8s=%sY\n", row.name, Bits(byte, row.mask).c_str());
  };
  if (command.TokenCount() == 1) {
    for (const SfrNameRow& row : rows) print(row);
    return 1;
  }
  for (int i = 1; i < command.TokenCount(); ++i) {
    bool done = false;
    // Names come from the chip description: they are compared as text,
    // never used as match patterns.
    const std::string& token = command.m_astrTokens[static_cast<size_t>(i)];
    for (const SfrNameRow& row : rows) {
      if (platform::EqualsNoCase(token, row.name)) {
        print(row);
        done = true;
        break;
      }
    }
    for (size_t r = 0; r < rows.size() && !done; ++r) {
      const std::string prefix = std::string(rows[r].name) + "=";
      uint32_t value = 0;
      // Something must follow the "=", so a bare "name=" is refused, and so is a value above FF,
      // since a port is one byte. The row's mask plays no part in a write: the whole byte is sent.
      if (token.size() > prefix.size() && platform::EqualsNoCase(token.substr(0, prefix.size()), prefix) &&
          CDialogCommand::ScanExpression(std::string_view(token).substr(prefix.size()), value) &&
          value <= 0xFF) {
        uint8_t byte = static_cast<uint8_t>(value);
        // Written at once, unlike the register assignments: when a later token is bad, the ports
        // set before it keep their new values.
        m_ctx.io->AccessMemory(CIo::kOpSet, &byte, rows[r].address, 1);
        Broadcast(m_ctx.host, ZN_MEMORY_CHANGED);
        done = true;
      }
    }
    if (!done) {
      command.SetParamError(i);
      return 0;
    }
  }
  return 1;
}
