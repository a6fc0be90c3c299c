// The program object's commands besides LOAD (SYMBOL, SETTAB, SOURCELINE),
// its part of the status files and its answers to the command language.
#include <cstdint>
#include <cstring>

#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/core/settings/profile.h"
#include "debugger/program/elf_symbols.h"
#include "debugger/program/prg_data.h"
#include "debugger/program/program_table.h"
#include "platform/strformat.h"

namespace {

constexpr size_t kSymbolPatternMax = 250;
constexpr int kProfileTextMax = 259;

// SYMBOL's patterns: exact characters, '?' one character, '*' the rest.
bool SymbolPatternMatch(std::string_view pattern, std::string_view name) {
  // "a?c" takes "abc" but not "ab". Whatever follows a '*' is ignored, so "a*z" takes "abc" too.
  size_t i = 0;
  for (; i < pattern.size(); ++i) {
    if (pattern[i] == '*') return true;
    if (i >= name.size()) return false;
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  // Without a '*' the lengths must agree, so "add" does not take "add_step".
  return i == name.size();
}

void ListSymbols(uint32_t kind, const std::string& pattern) {
  PrintConsole("%s", kind == kSymCode ? "* Code Symbol\n" : "* Data Symbol\n");
  int count = 0;
  ElfSymbol s;
  // ElfSymGet overwrites everything in s but leaves the index the same, so the loop can count on
  // it.
  for (s.index = 0; ElfSymGet(s); ++s.index) {
    if (s.kind != kind || !SymbolPatternMatch(pattern, s.name)) continue;
    PrintConsole("*   %-20s = %04X\n", s.name.c_str(), s.value);
    ++count;
  }
  PrintConsole("*     %d Symbols\n", count);
}

}  // namespace

int CPrgData::SymbolCommand(CDialogCommand& c) {
  std::string pattern = "*";
  bool code = true, data = true;
  // Match answers -1 when the parameters fit. No parameter lists both kinds; a letter alone lists
  // one kind in full, as the pattern is still "*".
  if (c.TokenCount() == 1) {
  } else if (c.Match(1, "C") == -1) {
    data = false;
  } else if (c.Match(1, "D") == -1) {
    code = false;
  } else if (c.Match(1, "C %s", &pattern) == -1) {
    data = false;
  } else if (c.Match(1, "D %s", &pattern) == -1) {
    code = false;
  } else {
    return 0;
  }
  pattern.resize(std::min(pattern.size(), kSymbolPatternMax));
  if (code) ListSymbols(kSymCode, pattern);
  if (data) ListSymbols(kSymData, pattern);
  return 1;
}

int CPrgData::SetTabCommand(CDialogCommand& c) {
  int32_t n = 0;
  int* target = nullptr;
  if (c.TokenCount() < 2) {
    // No width at all: the missing parameter is named ("<EOL>").
    c.SetParamError(1);
    return 0;
  }
  if (c.Match(1, "C=%n", &n) == -1) {
    target = &m_nTabC;
  } else if (c.Match(1, "Asm=%n", &n) == -1) {
    target = &m_nTabAsm;
  } else {
    return 0;
  }
  // The width is stored only after this test, so 0 or 17 is reported as an error in parameter 1
  // and the old width stays.
  if (n < 1 || n > 16) {
    c.SetParamError(1);
    return 0;
  }
  *target = n;
  // A line's width depends on its tabs, so the value kept for each file is reset.
  for (auto& file : m_sourceFiles) file->widest_line = -1;
  if (m_pHost) m_pHost->Broadcast(ZN_CODE_LIST_CHANGED, 0);
  return 1;
}

int CPrgData::SourceLineCommand(CDialogCommand& c) {
  std::string file;
  int32_t line = 0;
  if (c.Match(1, "%S %n", &file, &line) != -1) return 0;
  if (m_pHost) {
    // The window is asked for first, and the MODULE command is handed over only if a code window
    // then exists.
    m_pHost->ExecuteCommand("@WINDOW CODE");
    if (m_pHost->HasWindowKind("CODE"))
      m_pHost->SetExternalCommand(platform::StrPrintf("@CODE MODULE %s %d", file.c_str(), line));
  }
  return 1;
}

void CPrgData::SaveToProfile(CProfile& p) const {
  p.SetProfile("ProgramTabForC", &m_nTabC, 4);
  p.SetProfile("ProgramTabForAsm", &m_nTabAsm, 4);
  // The tab widths are settings and are saved even when no program is loaded; the entries below
  // exist only for a loaded one.
  if (!m_bLoaded) return;
  // The extra byte stores the terminating zero.
  p.SetProfile("ProgramDirectory", m_strDirectory.c_str(), m_strDirectory.size() + 1);
  p.SetProfile("ProgramName", m_strName.c_str(), m_strName.size() + 1);
  const uint32_t length = static_cast<uint32_t>(m_abFile.size());
  p.SetProfile("ProgramLength", &length, 4);
  // The whole file goes into the profile, so LoadFromProfile restores the program from there and
  // does not read it from disk.
  p.SetProfile("ProgramData", m_abFile.data(), m_abFile.size());
  p.SetProfile("ProgramTimestamp", &m_qwFileTime, 8);
}

void CPrgData::LoadFromProfile(CProfile& p) {
  int32_t tab = 0;
  // Read into a local, so that a missing entry leaves the current width alone.
  if (p.GetProfile("ProgramTabForC", &tab, 4) >= 0) m_nTabC = tab;
  if (p.GetProfile("ProgramTabForAsm", &tab, 4) >= 0) m_nTabAsm = tab;
  Clear();
  char text[kProfileTextMax + 1] = {};
  // Without a saved directory there is no program to restore, and the object stays cleared.
  if (p.GetProfile("ProgramDirectory", text, -kProfileTextMax) < 0) return;
  m_strDirectory = text;
  // Otherwise a missing name entry would leave the directory text in the buffer to be taken as the
  // name.
  std::memset(text, 0, sizeof text);
  p.GetProfile("ProgramName", text, -kProfileTextMax);
  m_strName = text;
  p.GetProfile("ProgramTimestamp", &m_qwFileTime, 8);
  uint32_t length = 0;
  p.GetProfile("ProgramLength", &length, 4);
  // The data must be exactly as long as recorded; anything else is no program.
  if (length == 0 || length > INT32_MAX ||
      p.GetProfile("ProgramData", nullptr, static_cast<int>(length)) < 0) {
    Clear();
    return;
  }
  // The buffer is allocated only after the call without a destination has accepted the recorded
  // length.
  m_abFile.assign(length, 0);
  if (p.GetProfile("ProgramData", m_abFile.data(), static_cast<int>(length)) < 0) {
    Clear();
    return;
  }
  LoadDebugInfoTraced();
  if (!CheckChipOption()) {
    Clear();
    return;
  }
  DownloadSegments(nullptr, false);
  BuildSourceList();
  m_bSourceListBuilt = 1;
  // Set only when the segments and the source list are done; until then SaveToProfile would write
  // no program entries.
  m_bLoaded = true;
  RestartCodeRows();
}

bool CPrgData::FindSymbol(const std::string& name, uint32_t& value) {
  ElfSymbol s;
  s.name = name;
  // On failure the caller's value is left untouched.
  if (!ElfSymFindName(s)) return false;
  value = s.value;
  return true;
}

std::vector<std::string> CPrgData::SourceFiles() {
  std::vector<std::string> out;
  const ProgramTable& t = TheProgramTable();
  std::string path;
  // The walk ends at the first index the table refuses, so a position in the list is the file
  // index that LineAddress takes.
  for (size_t i = 0; t.GetFileInfo(i, nullptr, &path, nullptr, nullptr); ++i) out.push_back(path);
  return out;
}

bool CPrgData::LineAddress(size_t file_index, uint32_t line, uint32_t& address) {
  return line > 0 && TheProgramTable().LineAddress(file_index, line - 1, address);
}
