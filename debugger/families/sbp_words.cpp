// SBP of CDebug2Command: the software breakpoints, their master switch,
// and the set of them kept per program by source position.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/command/command_text.h"
#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/executor.h"
#include "debugger/command/notify_codes.h"
#include "debugger/command/string_table.h"
#include "debugger/families/debug2_command.h"
#include "debugger/core/settings/profile.h"
#include "debugger/target/cio.h"
#include "platform/strformat.h"

namespace {

// A file or symbol name as one token of a restore line: as it is when the
// tokenizer keeps it whole, else quoted. False when no token can carry it.
bool LineToken(const std::string& text, std::string& token) {
  // Empty text is not plain, so it goes to the quoting step with names holding a space, a
  // separator or a byte outside printable ASCII. For example, main.c stays as it is, while my
  // file.c is quoted because of its space.
  bool plain = !text.empty();
  for (unsigned char c : text) {
    if (c <= 0x20 || c >= 0x7F ||
        std::string_view(",;\"$`\\").find(static_cast<char>(c)) != std::string_view::npos) {
      plain = false;
      break;
    }
  }
  if (plain) {
    token = text;
    return true;
  }
  return QuoteCommandToken(text, token);
}

// The breakpoint table's entries in table order.
std::vector<DtIodBptEntry> Breakpoints(CIo& io) {
  // dwNumber has two roles here: after kBptCount it holds the number of entries, and for kBptAt it
  // is passed in as the index, starting at 0. A read that returns 0 ends the list early and keeps
  // the entries gathered so far.
  std::vector<DtIodBptEntry> entries;
  DtIodBptEntry count{};
  io.DtIodBpt(CIo::kBptCount, &count);
  for (uint32_t i = 0; i < count.dwNumber; ++i) {
    DtIodBptEntry entry{};
    entry.dwNumber = i;
    if (io.DtIodBpt(CIo::kBptAt, &entry) == 0) break;
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace

int CDebug2Command::SoftwareBreak(CDialogCommand& command) {
  CIo& io = *m_ctx.io;
  if (command.TokenCount() == 1) {
    ExecuteCommand("+window _sbp");
    return 1;
  }
  if (command.Match(1, "LIST") == -1) {
    PrintSbpList();
    return 1;
  }
  struct Switch {
    const char* pattern;
    int value;  // -1 toggles
  };
  // These bare words are tried before the address forms below, so SBP ENABLE alone sets the master
  // switch and SBP ENABLE 8100 goes on to a single breakpoint.
  for (const Switch& s : {Switch{"ENable", 1}, Switch{"DISable", 0}, Switch{"TOGGLE", -1}}) {
    if (command.Match(1, s.pattern) == -1) {
      ::DtIodBcn bcn{};
      // The record also carries the hardware trigger settings, so it is read first and written
      // back with one field changed. A record built from zeros would reset the others.
      io.DtIodBcn(&bcn, CIo::kOpGet);
      bcn.bSoftwareBreaks = s.value < 0 ? !bcn.bSoftwareBreaks : static_cast<uint32_t>(s.value);
      io.DtIodBcn(&bcn, CIo::kOpSet);
      Broadcast(ZN_HBP_WINDOW);
      return 1;
    }
  }
  if (command.Match(1, "CLear ALL") == -1) {
    io.DtIodBpt(CIo::kBptClear, nullptr);
    Broadcast(ZN_SBP_CHANGED);
    // With the table just emptied, this stores an empty set, so the cleared breakpoints do not
    // return at the next restore.
    SaveSbpSet();
    return 1;
  }
  // Any nonzero match is enough here, unlike the -1 asked for elsewhere, so a restore line with
  // bad arguments still reaches RestoreBreak, which marks the token at fault.
  if (command.Match(1, "REStore") != 0) return RestoreBreak(command);

  uint32_t address = 0;
  int done = -1;  // -1: no form matched
  // Each operation gets a fresh entry, so nothing that an earlier call wrote into its entry is
  // passed on to the next.
  auto at = [&](CIo::BptOperation op) {
    DtIodBptEntry entry{};
    entry.dwAddress = address;
    return io.DtIodBpt(op, &entry);
  };
  // Position of the address token, used to name it in an error: 2 in SBP CLEAR 8100, but 1 in SBP
  // 8100, which has no word before it.
  int valueToken = 2;
  if (command.Match(1, "CLear %v", &address) == -1) {
    done = at(CIo::kBptDelete);
  } else if (command.Match(1, "ENable %v", &address) == -1) {
    // Enabling also creates the breakpoint when there is none. The result of the add is ignored,
    // and the enable that follows decides success.
    at(CIo::kBptAdd);
    done = at(CIo::kBptEnable);
  } else if (command.Match(1, "DISable %v", &address) == -1) {
    done = at(CIo::kBptDisable);
  } else if (command.Match(1, "TOGgle %v", &address) == -1) {
    DtIodBptEntry entry{};
    entry.dwAddress = address;
    io.DtIodBpt(CIo::kBptFind, &entry);
    // Toggling goes through three states: no breakpoint is added, an enabled one is disabled, and
    // a disabled one is removed. A number still 0 after the find is taken as no breakpoint at that
    // address.
    done = entry.dwNumber == 0 ? at(CIo::kBptAdd)
           : entry.bEnabled    ? at(CIo::kBptDisable)
                               : at(CIo::kBptDelete);
  } else if (command.Match(1, "%v", &address) == -1) {
    valueToken = 1;
    done = at(CIo::kBptAdd);
  }
  if (done < 0) return 0;
  if (done == 0) {
    command.m_nErrorCode = kStrInvalidParameter;
    command.m_strErrorParam = command.m_astrTokens[static_cast<size_t>(valueToken)];
    return 0;
  }
  Broadcast(ZN_SBP_CHANGED);
  SaveSbpSet();
  return 1;
}

void CDebug2Command::PrintSbpList() {
  CIo& io = *m_ctx.io;
  ::DtIodBcn bcn{};
  io.DtIodBcn(&bcn, CIo::kOpGet);
  std::string text = bcn.bSoftwareBreaks ? "* Software Break  : Enable\n"
                                         : "* Software Break  : Disable\n";
  const std::vector<DtIodBptEntry> entries = Breakpoints(io);
  if (entries.empty()) text += "* No software break is set.\n";
  for (const DtIodBptEntry& entry : entries) {
    platform::StrAppendf(text, "* %02d: [%06X] %s", static_cast<int>(entry.dwNumber),
                         entry.dwAddress, entry.bEnabled ? "Enable " : "Disable");
    std::string symbol;
    if (m_ctx.program != nullptr && m_ctx.program->CodeSymbolAt(entry.dwAddress, symbol)) {
      platform::StrAppendf(text, " %s", symbol.c_str());
    }
    text += "\n";
  }
  // The text goes through a %s format because symbol names are part of it, and a percent sign in
  // one must not be read as a conversion.
  PrintConsole("%s", text.c_str());
}

int CDebug2Command::RestoreBreak(CDialogCommand& command) {
  // SBP REStore ENABLE|DISABLE module function offset
  enum : int { kState = 2, kModule, kFunction, kOffset, kEnd };
  const auto token = [&](int i) -> const std::string& {
    return command.m_astrTokens[static_cast<size_t>(i)];
  };
  const auto fail = [&](int i) {
    command.SetParamError(i);
    return 0;
  };
  bool enable = false;
  if (command.TokenCount() > kState && command.Match(kState, "ENABLE") != 0) {
    enable = true;
  } else if (command.TokenCount() <= kState || command.Match(kState, "DISABLE") == 0) {
    return fail(kState);
  }
  IProgramLines* program = m_ctx.program;
  const int file = program != nullptr && command.TokenCount() > kModule
                       ? program->FindSourceFile(token(kModule))
                       : -1;
  if (file < 0) return fail(kModule);
  uint32_t function = 0;
  if (command.TokenCount() <= kFunction ||
      !program->FindCodeSymbolInFile(token(kFunction), file, function)) {
    return fail(kFunction);
  }
  int32_t offset = 0;
  if (command.TokenCount() <= kOffset) return fail(kOffset);
  const std::string& text = token(kOffset);
  // The number must fill the whole token: -2 is accepted, while 3x, +3 and values beyond 32 bits
  // are refused.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), offset);
  if (error != std::errc{} || end != text.data() + text.size()) return fail(kOffset);
  if (command.TokenCount() > kEnd) return fail(kEnd);
  int functionFile = 0;
  uint32_t functionLine = 0;
  if (!program->SourceLineOf(function, functionFile, functionLine)) return fail(kFunction);
  const int64_t line = static_cast<int64_t>(functionLine) + offset;
  uint32_t address = 0;
  if (line < 0 || line > UINT32_MAX ||
      !program->LineFirstAddress(file, static_cast<uint32_t>(line), address)) {
    return fail(kOffset);
  }
  CIo& io = *m_ctx.io;
  DtIodBptEntry entry{};
  entry.dwAddress = address;
  io.DtIodBpt(CIo::kBptAdd, &entry);
  entry = DtIodBptEntry{};
  entry.dwAddress = address;
  if (io.DtIodBpt(enable ? CIo::kBptEnable : CIo::kBptDisable, &entry) == 0) return fail(kOffset);
  // The set is not saved here, so lines that RestoreSbpSet could not resolve stay in the profile
  // until the next save.
  Broadcast(ZN_SBP_CHANGED);
  return 1;
}

// Builds the line that RestoreBreak can reverse. Since that method finds only the first address of
// a line, a breakpoint further inside a line gives false and is not kept.
bool CDebug2Command::SbpRestoreLine(uint32_t address, bool enabled, std::string& line) {
  IProgramLines* program = m_ctx.program;
  if (program == nullptr) return false;
  int file = 0;
  uint32_t row = 0;
  uint32_t first = 0;
  if (!program->SourceLineOf(address, file, row) || !program->LineFirstAddress(file, row, first) ||
      first != address) {
    return false;
  }
  // The nearest line at or above whose first address carries a function.
  for (uint32_t up = row + 1; up-- > 0;) {
    uint32_t at = 0;
    std::string symbol;
    if (!program->LineFirstAddress(file, up, at) || !program->CodeSymbolAt(at, symbol)) continue;
    std::string module;
    std::string name;
    if (!LineToken(program->SourceFileName(file), module) || !LineToken(symbol, name)) return false;
    line = platform::StrPrintf("@sbp restore %s %s %s %d", enabled ? "enable" : "disable",
                               module.c_str(), name.c_str(), static_cast<int>(row - up));
    return true;
  }
  return false;
}

void CDebug2Command::SaveSbpSet() {
  if (m_ctx.default_profile == nullptr) return;
  std::vector<std::string> lines;
  for (const DtIodBptEntry& entry : Breakpoints(*m_ctx.io)) {
    std::string line;
    if (SbpRestoreLine(entry.dwAddress, entry.bEnabled != 0, line)) lines.push_back(line);
  }
  m_ctx.default_profile->SetApProfileStringArray(kPreviousSbpsKey, lines);
}

// A comparison of 0 changes nothing, other values below 3 empty the stored set, and values from 3
// up replay it. Breakpoints already in the table are not removed first.
void CDebug2Command::RestoreSbpSet(int comparison) {
  CProfile* profile = m_ctx.default_profile;
  if (comparison == 0 || profile == nullptr || m_ctx.io == nullptr) return;
  if (comparison < 3) {
    profile->SetApProfileStringArray(kPreviousSbpsKey, {});
    return;
  }
  std::vector<std::string> lines;
  if (profile->GetApProfileStringArray(kPreviousSbpsKey, lines) < 0) return;
  for (const std::string& text : lines) {
    std::string_view line = text;
    // The leading @ belongs to the stored command line and is cut off because the tokens are
    // matched here without the executor.
    if (!line.empty() && line.front() == '@') line.remove_prefix(1);
    // Straight to the handler: a line that fails is skipped, and no error
    // reaches the console or a running batch file. The profile is a file,
    // so only the restore form runs from it.
    CDialogCommand command(line, 0);
    if (command.TokenCount() < 2 || command.Match(0, "SBP") == 0 ||
        command.Match(1, "REStore") == 0) {
      continue;
    }
    RestoreBreak(command);
  }
}
