/*
 * Shows the program as one source module or as the address list and moves to the code the target
 * stops at. Notifications and pastes that ask for an address only store m_dwGotoAddress and set
 * m_bGotoPending; the pane's OnIdle then finds the row and switches module if needed. CViewCod
 * holds mode, module and mix, which the pane reads through m_pView, and Rebuild copies the module
 * into m_nShownModule and sizes the text. Row numbers depend on module and mix, so a place that
 * must survive a switch is kept as an address. The view also takes the window's commands,
 * describes the gutter and builds the jump menu.
 */
#include "debugger/windows/code_pane.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "debugger/command/command_environment.h"
#include "debugger/command/command_text.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/notify_codes.h"
#include "debugger/command/string_table.h"
#include "debugger/core/settings/profile.h"
#include "debugger/program/dwarf/pd_var.h"
#include "debugger/program/elf_symbols.h"
#include "debugger/program/prg_data.h"
#include "debugger/target/cio.h"
#include "debugger/windows/drop_data.h"
#include "platform/codepage.h"
#include "platform/strformat.h"

namespace dbgwin {

namespace {

constexpr int32_t kRememberReach = 9;

bool IsIdentifierChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The name part of a path after its last '/' or '\'.
std::string FileNamePart(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// --- the pane ---

CTextCod::CTextCod(IWindowApp& app, const DebugContext& context) : CWndText(app), m_ctx(context) {
  m_nCols = 80;
  m_nLines = kInitialLines;
  m_bSingleLineSelection = true;
  m_bDropInTextOnly = false;
  m_nRefreshMode = 0;
}

bool CTextCod::FollowsPc() const {
  const int32_t mode = m_pView != nullptr ? m_pView->m_nMode : kCodeAuto;
  return mode == kCodeAuto || mode == kCodeAssembleAuto;
}

// Takes the module from m_nShownModule, not from the view, so callers set that first. A missing
// program or source file gives an empty pane 80 cells wide.
void CTextCod::SizeToModule() {
  m_nCellTypeLine = -1;
  CPrgData* prg = m_ctx.program;
  const bool mix = m_pView != nullptr && m_pView->m_nMix > 0;
  if (prg == nullptr) {
    m_nRowCount = 0;
    m_nRowWidth = 80;
  } else if (m_nShownModule < 0) {
    m_nRowCount = prg->RowCount() + prg->ResidentCount();
    m_nRowWidth = 80;
  } else if (PrgSourceFile* file = prg->GetSourceFile(m_nShownModule, true); file == nullptr) {
    m_nRowCount = 0;
    m_nRowWidth = 80;
  } else {
    m_nRowCount = std::max(0, mix ? file->mixed_row_count : file->line_count);
    // One cell past the widest line: the cursor after a line's last
    // character, so a selection can take that character.
    m_nRowWidth = std::max(80, file->widest_line + 1);
  }
  // The paint buffers hold kMaxColumns cells; wider rows are cut.
  m_nRowWidth = std::min(m_nRowWidth, kMaxColumns - 1);
  SetTextSize(m_nRowWidth, m_nRowCount);
  Repaint(true);
}

// Returns the row's address, or -1 for a row without one and for a row outside the text. Mix
// counts only for a source module.
int32_t CTextCod::RowAddress(int32_t row) {
  if (m_ctx.program == nullptr || row < 0 || row >= m_nRowCount) return -1;
  const bool mix = m_pView != nullptr && m_pView->m_nMix > 0;
  return m_ctx.program->GetLineAddress(m_nShownModule, row, m_nShownModule >= 0 && mix, false);
}

// The result tells the kind of row, as its callers use it: 0 or more is a zero-based source line,
// -2 is painted in colour 'B', and -1 marks an instruction row in a mixed module but also a row
// outside the text.
int CTextCod::RowText(int32_t row, std::string& text) {
  text.clear();
  if (m_ctx.program == nullptr || row < 0 || row >= m_nRowCount) return -1;
  const bool mix = m_pView != nullptr && m_pView->m_nMix > 0;
  return m_ctx.program->GetLineText(m_nShownModule, row, m_nShownModule >= 0 && mix, text);
}

bool CTextCod::FindRow(uint32_t address, int& module, int32_t& row) {
  if (m_ctx.program == nullptr) return false;
  const int32_t mode = m_pView != nullptr ? m_pView->m_nMode : kCodeAuto;
  const bool mix = m_pView != nullptr && m_pView->m_nMix > 0;
  // The module goes in as a choice of search: 0 in the two modes that show source, -1 in the
  // address-list modes. Callers read the module found from the same variable.
  module = mode == kCodeAuto || mode == kCodeModule ? 0 : -1;
  return m_ctx.program->FindLineOfAddress(address, module, row, mix);
}

// Shows the view's module afresh and picks the cursor row in this order: the row asked for, the
// row of the remembered address if it lies in this module, and otherwise the top, with a jump to
// m_dwGotoAddress left for OnIdle in the automatic modes.
void CTextCod::Rebuild(int32_t targetRow) {
  m_nCellTypeLine = -1;
  m_nShownModule = m_pView != nullptr ? m_pView->m_nModule : -1;
  SizeToModule();
  const int32_t remembered = m_nRemembered;
  // The remembered address serves one rebuild only; left set, it would pull a later one to an old
  // place.
  m_nRemembered = -1;
  if (targetRow >= 0) {
    GotoCell(false, true, 0, targetRow);
    m_bGotoPending = false;
    return;
  }
  if (remembered >= 0) {
    int module = -1;
    int32_t row = 0;
    if (FindRow(static_cast<uint32_t>(remembered), module, row) && module == m_nShownModule) {
      GotoCell(false, true, 0, row);
      m_bGotoPending = false;
      return;
    }
  }
  GotoCell(false, false, 0, 0);
  m_bGotoPending = FollowsPc();
}

void CTextCod::RememberCursorAddress() {
  const int32_t line = m_ptCursor.line;
  for (int32_t step = 0; step <= 2 * kRememberReach; ++step) {
    // Steps 0, 1, 2, 3, 4 give offsets 0, -1, 1, -2, 2, up to step 18 with 9, so the nearest row
    // with an address wins, and the upper one in a tie. If none is found, m_nRemembered keeps its
    // value.
    const int32_t offset = (step + 1) / 2 * (step % 2 == 0 ? 1 : -1);
    const int32_t row = line + offset;
    if (row < 0 || row >= m_nRowCount) continue;
    const int32_t address = RowAddress(row);
    if (address >= 0) {
      m_nRemembered = address;
      return;
    }
  }
}

int CTextCod::OnIdle(int count) {
  m_nCellTypeLine = -1;
  if (m_bGotoPending) {
    // Cleared before the search, so an address with no row is tried once and not at every idle
    // turn. Several requests before one idle turn end in a single jump to the last address.
    m_bGotoPending = false;
    int module = -1;
    int32_t row = 0;
    if (!FindRow(m_dwGotoAddress, module, row)) return 0;
    if (module != m_nShownModule) {
      // The view's module has to change first, because Rebuild copies it into m_nShownModule.
      if (m_pView != nullptr) m_pView->m_nModule = module;
      if (m_pView != nullptr) m_pView->m_bHeaderDirty = true;
      Rebuild(row);
    }
    GotoCell(false, true, 0, row);
  }
  return CWndText::OnIdle(count);
}

// What lParam holds depends on the code: an address for the stop and goto codes, a pointer to a
// register block for ZN_SHOW_IN_CODE, and a pointer to the string to fill for the queries. A
// source, line or address query without an answer leaves that string as it was.
void CTextCod::OnNotify(int code, intptr_t lParam) {
  m_nCellTypeLine = -1;
  auto answer = [lParam](const std::string& text) {
    if (lParam != 0) *reinterpret_cast<std::string*>(lParam) = text;
  };
  switch (code) {
    case ZN_PROGRAM_LOADED:
      m_nShownModule = -1;
      m_dwGotoAddress = kProgramStart;
      m_bGotoPending = true;
      m_nPrevModule = -1;
      m_nPrevLine = 0;
      break;
    case ZN_MEMORY_RELOADED:
      Repaint(false);
      break;
    case ZN_CODE_LIST_CHANGED:
      if (m_nShownModule < 0) {
        SizeToModule();
        m_bGotoPending = FollowsPc();
      }
      Repaint(false);
      break;
    case ZN_STOPPED:
    case ZN_SHOW_ADDRESS:
    case ZN_GOTO_CODE:
      // The address is kept in every mode: after a switch to an automatic mode Rebuild leaves a
      // jump to it pending.
      m_dwGotoAddress = static_cast<uint32_t>(lParam);
      if (FollowsPc()) m_bGotoPending = true;
      break;
    case ZN_GOTO_CODE_DIRECT:
      m_dwGotoAddress = static_cast<uint32_t>(lParam);
      m_bGotoPending = true;
      break;
    case ZN_SHOW_IN_CODE:
      if (lParam != 0) {
        m_dwGotoAddress = reinterpret_cast<const ::DtIodReg*>(lParam)->dwPC;
        if (FollowsPc()) m_bGotoPending = true;
      }
      break;
    case ZN_QUERY_SOURCE:
      if (m_nShownModule >= 0 && m_ctx.program != nullptr) {
        if (PrgSourceFile* file = m_ctx.program->GetSourceFile(m_nShownModule, false))
          answer(file->resolved_path);
      }
      break;
    case ZN_QUERY_LINE:
      if (m_nShownModule >= 0) answer(platform::StrPrintf("%d", m_ptCursor.line + 1));
      break;
    case ZN_QUERY_ADDRESS: {
      const int32_t address = RowAddress(m_ptCursor.line);
      if (address >= 0) answer(platform::StrPrintf("%X", static_cast<unsigned>(address)));
      break;
    }
    case ZN_QUERY_PARAMETER1:
      answer(m_nParameter1 < 0 ? std::string()
                               : platform::StrPrintf("%X", static_cast<unsigned>(m_nParameter1)));
      break;
    case ZN_QUERY_PARAMETER2:
      answer(m_strParameter2);
      break;
    default:
      break;
  }
}

void CTextCod::GetLineText(int32_t line, char* text, char* fg, char* bg) {
  std::string row;
  const int kind = RowText(line, row);
  const size_t n = std::min(row.size(), static_cast<size_t>(m_nCols));
  std::memcpy(text, row.data(), n);
  // RowText also returns -1 below the last row, so the row test keeps empty lines from being
  // coloured as instructions.
  const bool mixedInstruction = m_nShownModule >= 0 && m_pView != nullptr && m_pView->m_nMix > 0 &&
                                kind == -1 && line < m_nRowCount;
  const int32_t width = std::min(m_nRowWidth, m_nCols);
  if (kind == -2) std::memset(fg, 'B', static_cast<size_t>(width));
  if (mixedInstruction) std::memset(fg, 'C', static_cast<size_t>(width));
  if (line == m_ptCursor.line) std::memset(bg, 'R', static_cast<size_t>(width));
}

// Returns 1 for a cell where the cursor may stop and 2 for one that leads back to a stop on its
// left. In a row of one single-byte and one double-byte character, columns 0, 1 and 3 are stops
// and column 2, the second byte, is not.
int CTextCod::GetCellType(int32_t column, int32_t line, int mode) {
  if (mode != 0) return 0;
  if (column < 0) return 2;
  if (column == 0) return 1;
  // A cursor search asks cell after cell of one row: the row's text (a
  // disassembly in the address list) is made once per message.
  if (line != m_nCellTypeLine) {
    RowText(line, m_strCellTypeRow);
    m_nCellTypeLine = line;
  }
  const std::string& row = m_strCellTypeRow;
  // The cell after the last character is a stop, so a selection can end
  // behind that character; cells further right lead back to it.
  if (static_cast<size_t>(column) == row.size()) return 1;
  if (static_cast<size_t>(column) > row.size()) return 2;
  for (size_t i = 0; i < row.size();) {
    const bool lead =
        platform::IsDbcsLeadByte(static_cast<unsigned char>(row[i])) && i + 1 < row.size();
    const size_t width = lead ? 2 : 1;
    if (static_cast<size_t>(column) == i) return 1;
    if (static_cast<size_t>(column) < i + width) return 2;
    i += width;
  }
  return 0;
}

void CTextCod::OnCellAction(int32_t, int32_t line) {
  const int32_t address = RowAddress(line);
  if (address >= 0)
    m_app.ExecuteCommand(platform::StrPrintf("+g nomsg %X", static_cast<unsigned>(address)));
}

void CTextCod::OnCursorMoved() {
  const int32_t address = RowAddress(m_ptCursor.line);
  if (address >= 0 && m_ctx.services != nullptr)
    m_ctx.services->PostNotify(ZN_GOTO_CODE, address, m_pView);
}

// The selection runs from the smaller column up to, but not including, the larger, whichever way
// it was drawn: anchor 7 and end 3 give columns 3 to 6. Only the anchor's row is read, since
// selections here stay on one line.
std::string CTextCod::SelectedText() {
  if (!m_bSelection) return {};
  std::string row;
  RowText(m_ptAnchor.line, row);
  const int32_t from = std::min(m_ptAnchor.col, m_ptSelEnd.col);
  const int32_t to = std::max(m_ptAnchor.col, m_ptSelEnd.col);
  if (from >= static_cast<int32_t>(row.size())) return {};
  return row.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

uint32_t CTextCod::CanCopyAt(Cell) { return m_bSelection ? static_cast<uint32_t>(DDF_TEXT) : 0u; }

void CTextCod::CopyAt(Cell, CDropData& item) {
  item.m_text = SelectedText();
  item.m_present = DDF_TEXT;
  item.m_wanted = DDF_ALL;
}

uint32_t CTextCod::CanPasteAt(Cell) { return DDF_ROM_ADDRESS; }

void CTextCod::PasteAt(Cell, const CDropData& item) {
  if (!item.Has(DDF_ROM_ADDRESS)) return;
  m_dwGotoAddress = item.m_romAddress;
  m_bGotoPending = true;
}

// Fills the two values that ZN_QUERY_PARAMETER1 and ZN_QUERY_PARAMETER2 report later. The menu
// opens only on a row with an address.
int CTextCod::GetContextMenuId(int32_t x, int32_t y) {
  (void)x;
  m_strParameter2.clear();
  if (m_bSelection) m_strParameter2 = "\"" + SelectedText() + "\"";
  int32_t width = 0, height = 0;
  if (m_pHost != nullptr) m_pHost->OuterSize(width, height);
  if (y < 0 || (height > 0 && y >= height)) return 0;
  const int32_t row = m_ptOrigin.line + y / std::max(1, Metrics().cellHeight);
  m_nParameter1 = RowAddress(row);
  return m_nParameter1 >= 0 ? kCodePaneMenu : 0;
}

// Widens the clicked cell to the whole identifier around it: column 6 of "x = count + 1;" gives
// begin 4, end 9 and the name count. A word that starts with a digit is ignored.
void CTextCod::OnCellClick(int32_t column, int32_t line) {
  std::string row;
  RowText(line, row);
  if (column < 0 || static_cast<size_t>(column) >= row.size() ||
      !IsIdentifierChar(row[static_cast<size_t>(column)]))
    return;
  size_t begin = static_cast<size_t>(column), end = begin;
  while (begin > 0 && IsIdentifierChar(row[begin - 1])) --begin;
  while (end < row.size() && IsIdentifierChar(row[end])) ++end;
  const std::string name = row.substr(begin, end - begin);
  if (name[0] >= '0' && name[0] <= '9') return;
  // The clicked row may have no address of its own, so the nearest one at or below it goes with
  // the name; if none follows, the name goes alone.
  for (int32_t r = line; r < m_nRowCount; ++r) {
    const int32_t address = RowAddress(r);
    if (address >= 0) {
      m_app.ExecuteCommand(
          platform::StrPrintf("@VarVal %s %X", name.c_str(), static_cast<unsigned>(address)));
      return;
    }
  }
  m_app.ExecuteCommand("@VarVal " + name);
}

bool CTextCod::OnChar(int ch) {
  if (ch != ' ' && ch != '\r') return false;
  const int32_t address = RowAddress(m_ptCursor.line);
  if (address >= 0)
    m_app.ExecuteCommand(platform::StrPrintf(ch == ' ' ? "+sbp toggle %x" : "+g nomsg %x",
                                             static_cast<unsigned>(address)));
  return true;
}

void CTextCod::OnDropFiles(const std::vector<std::string>& paths) {
  if (m_ctx.program == nullptr) return;
  for (const std::string& path : paths) {
    const std::string name = FileNamePart(path);
    if (name.empty() || m_ctx.program->FindSourceFile(name) < 0) continue;
    // Outside text reaches the command line only as one quoted token.
    std::string token;
    if (QuoteCommandToken(name, token)) m_app.ExecuteCommand("@code module " + token);
    return;
  }
}

// Works as a toggle: away from the PC it stores module and line and asks for a jump there; on the
// PC's row, or without a PC, it returns to the stored place. After a program load that place is
// row 0 of the address list.
void CTextCod::GoToPcOrBack() {
  const int32_t pc = m_ctx.io != nullptr ? m_ctx.io->GetPC() : -1;
  const int32_t here = RowAddress(m_ptCursor.line);
  if (pc >= 0 && pc != here) {
    m_nPrevModule = m_nShownModule;
    m_nPrevLine = m_ptCursor.line;
    m_dwGotoAddress = static_cast<uint32_t>(pc);
    m_bGotoPending = true;
    CommandEnv().last_value = static_cast<uint32_t>(pc);
    return;
  }
  m_nShownModule = m_nPrevModule;
  if (m_pView != nullptr) m_pView->m_nModule = m_nPrevModule;
  SizeToModule();
  GotoCell(false, true, 0, m_nPrevLine);
  CommandEnv().last_value = static_cast<uint32_t>(RowAddress(m_nPrevLine));
}

void CTextCod::Search(const std::string& text, bool backward) {
  auto fail = [this](const char* status) {
    if (m_ctx.services == nullptr) return;
    m_ctx.services->StatusText(status);
    m_ctx.services->Beep();
  };
  if (m_nShownModule < 0) return fail("Search is unavailable in assemble mode");
  if (m_nRowCount <= 0 || text.empty()) return fail("The word not found");
  const int32_t start = std::clamp(m_ptCursor.line, 0, m_nRowCount - 1);
  std::string row;
  // The step comes before the test, so the cursor's own row is never searched and the loop ends on
  // coming round to it. Forward from row 3 of 5 it visits 4, 0, 1 and 2.
  for (int32_t r = start;;) {
    r = backward ? (r == 0 ? m_nRowCount - 1 : r - 1) : (r + 1 == m_nRowCount ? 0 : r + 1);
    if (r == start) break;
    RowText(r, row);
    const size_t hit = row.find(text);
    if (hit != std::string::npos) {
      GotoCell(true, true, static_cast<int32_t>(hit), r);
      return;
    }
  }
  fail("The word not found");
}

// --- the view ---

CViewCod::CViewCod(IWindowApp& app, const DebugContext& context)
    : CViewBas(app),
      m_checkMix(app, &m_nMix),
      m_comboSearch(app),
      m_ctx(context),
      m_pane(app, context) {
  m_pane.SetView(this);
  SetPane(&m_pane);
  // Creates m_comboModule, which ShowModeInCombo uses without testing it.
  RefillModuleCombo();
}

bool CViewCod::OnCreate() {
  const FontMetrics& m = m_app.Metrics();
  FitFrameToContent(2 * (m.edgeX + 156 * m.cellWidth) + m.vScrollWidth,
                    2 * (m.edgeY + 50 * m.cellHeight));
  RefillModuleCombo();
  ShowModeInCombo();
  return true;
}

std::vector<std::string> CViewCod::SourceFileNames() {
  std::vector<std::string> names;
  if (m_ctx.program == nullptr) return names;
  for (size_t i = 0; i < m_ctx.program->SourceFileCount(); ++i)
    names.push_back(m_ctx.program->GetSourceFileName(i));
  return names;
}

void CViewCod::RefillModuleCombo() {
  if (m_comboModule) return m_comboModule->SetChoices(ComboCodSpec(SourceFileNames()));
  // In module mode the entry is the module number plus 3, so module 0 is entry 3 and module 2 is
  // entry 5; in the other modes it is the mode's own value. The function reads the view's fields
  // when called, so later refills replace only the choices.
  m_comboModule = std::make_unique<CComboChoice>(m_app, ComboCodSpec(SourceFileNames()), [this] {
    return m_nMode == kCodeModule ? m_nModule + 3 : m_nMode;
  });
}

void CViewCod::ShowModeInCombo() {
  m_comboModule->Refresh();
  m_comboModule->SelectAllText();
}

// Starts with no module, so the address list shows until a pending jump in OnIdle finds the module
// that holds the address. A caller that wants to keep its place remembers the address first.
void CViewCod::SetMode(int32_t mode) {
  m_nMode = mode;
  m_nModule = -1;
  ShowModeInCombo();
  m_bHeaderDirty = true;
  m_pane.Rebuild(-1);
}

// Returns 1 when the word was taken and 0 when not. A result of -1 from Match is what counts as a
// match here.
int CViewCod::WindowWord(CDialogCommand& c) {
  std::string name;
  int32_t line = 0;
  if (c.Match(1, "AUTO") == -1) {
    m_pane.ForgetRemembered();
    SetMode(kCodeAuto);
  } else if (c.Match(1, "ASSEMble AUTO") == -1) {
    m_pane.ForgetRemembered();
    SetMode(kCodeAssembleAuto);
  } else if (c.Match(1, "ASSEMble") == -1) {
    m_pane.ForgetRemembered();
    // Taken while the old rows are still shown; Rebuild then looks up the same address in the new
    // layout, where its row number may differ.
    m_pane.RememberCursorAddress();
    SetMode(kCodeAssemble);
  } else if (c.Match(1, "MIX ON") == -1 || c.Match(1, "MIX OFF") == -1 ||
             c.Match(1, "MIX TOGGLE") == -1) {
    m_pane.ForgetRemembered();
    m_pane.RememberCursorAddress();
    if (c.Match(1, "MIX ON") == -1)
      m_nMix = 1;
    else if (c.Match(1, "MIX OFF") == -1)
      m_nMix = 0;
    else
      m_nMix = m_nMix ? 0 : 1;
    m_pane.Rebuild(-1);
  } else if (c.Match(1, "LINENUMBER ON") == -1) {
    m_nLineNumbers = 1;
    m_bHeaderDirty = true;
  } else if (c.Match(1, "LINENUMBER OFF") == -1) {
    m_nLineNumbers = 0;
    m_bHeaderDirty = true;
  } else if (c.Match(1, "LINENUMBER TOGGLE") == -1) {
    m_nLineNumbers = m_nLineNumbers ? 0 : 1;
    m_bHeaderDirty = true;
  } else if (c.Match(1, "MODule %S %n", &name, &line) == -1) {
    const int file = m_ctx.program != nullptr ? m_ctx.program->FindSourceFile(name) : -1;
    // A null program also gives file -1, so the code below may use the pointer. A bad name or line
    // is taken as done and moves nothing.
    if (file < 0 || line < 1) return 1;
    int32_t row = line - 1;
    if (m_nMix > 0) {
      PrgSourceFile* source = m_ctx.program->GetSourceFile(file, true);
      row = -1;
      for (int32_t r = 0; source != nullptr && r < source->mixed_row_count; ++r) {
        const uint32_t entry = source->mixed_rows[static_cast<size_t>(r)];
        if ((entry & kMixedTextRow) &&
            (entry & ~kMixedTextRow) == static_cast<uint32_t>(line - 1)) {
          row = r;
          break;
        }
      }
      if (row < 0) return 1;
    } else if (PrgSourceFile* source = m_ctx.program->GetSourceFile(file, true);
               source == nullptr || row >= source->line_count) {
      return 1;
    }
    m_nModule = file;
    m_pane.Rebuild(row);
    m_bHeaderDirty = true;
  } else if (c.Match(1, "MODule %S", &name) == -1) {
    const int file = m_ctx.program != nullptr ? m_ctx.program->FindSourceFile(name) : -1;
    // Unlike the form with a line, an unknown name here is an error: the command is left untaken,
    // with the name as the error's parameter.
    if (file < 0) {
      c.m_nErrorCode = kStrInvalidParameter;
      c.m_strErrorParam = name;
      return 0;
    }
    m_pane.RememberCursorAddress();
    m_nModule = file;
    m_nMode = kCodeModule;
    ShowModeInCombo();
    m_bHeaderDirty = true;
    m_pane.Rebuild(-1);
  } else if (c.Match(1, "CLEARSEARCHHISTORY") == -1) {
    m_comboSearch.m_history.assign(CComboCds::kEntries, std::string());
    m_comboSearch.SetItems(m_comboSearch.m_history);
  } else if (c.Match(1, "SEARCHFORWARD") == -1 || c.Match(1, "SEARCHBACKWARD") == -1) {
    const bool backward = c.Match(1, "SEARCHBACKWARD") == -1;
    std::string text = m_comboSearch.m_strText;
    // Text that is empty or that the history refuses gives a beep and no search. The forms below
    // that carry the word themselves leave the history alone.
    if (!m_comboSearch.AddToHistory(text) || text.empty()) {
      if (m_ctx.services != nullptr) m_ctx.services->Beep();
      return 1;
    }
    m_pane.Search(text, backward);
  } else if (c.Match(1, "SEARCHFORWARD %s", &name) == -1) {
    m_pane.Search(name, false);
  } else if (c.Match(1, "SEARCHBACKWARD %s", &name) == -1) {
    m_pane.Search(name, true);
  } else {
    return 0;
  }
  return 1;
}

// Returning 0 leaves the line to others; that is how a rewritten T or P still reaches the debug
// commands.
int CViewCod::OnCommand(CDialogCommand& c) {
  if (c.TokenCount() == 0) return 0;
  if (c.Match(0, "CODE") != 0 && c.TokenCount() > 1) return WindowWord(c);
  if (c.Match(0, "PCREF") == -1) {
    m_pane.GoToPcOrBack();
    return 1;
  }
  if (c.Match(0, "JUMP") != 0 && c.TokenCount() >= 1 && c.m_astrTokens[0].size() == 4) {
    uint32_t address = 0;
    if (c.Match(0, "JUMP %v", &address) == -1) m_pane.OnNotify(ZN_GOTO_CODE_DIRECT, address);
    return 1;
  }
  // T and P step by instruction in the address list and assembler files,
  // by source line in C files: the debug commands run the rewritten word.
  std::string& word = c.m_astrTokens[0];
  if (word.size() == 1 && (word[0] == 'T' || word[0] == 't' || word[0] == 'P' || word[0] == 'p')) {
    // Kind 1 adds A and kind 2 adds C, so t becomes tA or tC; another kind leaves the word alone.
    // If the file is not found, the default 1 applies.
    int kind = 1;
    if (m_nModule >= 0 && m_ctx.program != nullptr) {
      if (PrgSourceFile* file = m_ctx.program->GetSourceFile(m_nModule, false)) kind = file->kind;
    }
    if (m_nModule < 0 || kind == 1)
      word += 'A';
    else if (kind == 2)
      word += 'C';
  }
  return 0;
}

void CViewCod::OnNotify(int code, intptr_t lParam) {
  // A module number of the old program means nothing in the new one, so module mode falls back to
  // automatic before the pane handles the code.
  if (code == ZN_PROGRAM_LOADED && m_nMode == kCodeModule) {
    m_nMode = kCodeAuto;
    m_nModule = -1;
    m_pane.Rebuild(-1);
  }
  switch (code) {
    case ZN_PROGRAM_LOADED:
    case ZN_MEMORY_RELOADED:
    case ZN_CODE_LIST_CHANGED:
    case ZN_TARGET_STATE:
    case ZN_STOPPED:
    case ZN_RUNNING:
    case ZN_RESET:
    case ZN_SHOW_ADDRESS:
    case ZN_GOTO_CODE:
    case ZN_HBP_WINDOW:
    case ZN_SBP_CHANGED:
    case ZN_ROM_REFRESH:
      m_bHeaderDirty = true;
      break;
    default:
      break;
  }
  m_pane.OnNotify(code, lParam);
  if (code == ZN_PROGRAM_LOADED) {
    RefillModuleCombo();
    m_comboModule->Refresh();
  }
}

int CViewCod::OnIdle(int count) {
  // The pane goes first: its pending jump may change the module and mark the header, which is then
  // redrawn in this same turn.
  const int result = m_pane.OnIdle(count);
  if (m_bHeaderDirty) {
    m_bHeaderDirty = false;
    // A jump may have brought another module: the selector shows it.
    if (m_comboModule) m_comboModule->Refresh();
    if (m_pHost != nullptr) RedrawHeader(0);
  }
  return result;
}

void CViewCod::LoadState(const std::string& prefix, CProfile& profile) {
  int32_t value = 0;
  // Stored values are checked before use: a mode outside 0 to 3 is ignored, and a module number
  // has to name a source file of the program now loaded, or module mode turns into kCodeAuto.
  if (profile.GetProfile(prefix + "=Mode", &value, sizeof value) >= 0 && value >= 0 && value <= 3)
    m_nMode = value;
  if (profile.GetProfile(prefix + "=Mix", &value, sizeof value) >= 0) m_nMix = value;
  int32_t module = -1;
  if (profile.GetProfile(prefix + "=Module", &module, sizeof module) < 0) module = -1;
  const bool exists = m_ctx.program != nullptr && module >= 0 &&
                      static_cast<size_t>(module) < m_ctx.program->SourceFileCount() &&
                      !m_ctx.program->GetSourceFileName(static_cast<size_t>(module)).empty();
  if (m_nMode == kCodeAuto) {
    m_nModule = exists ? module : -1;
  } else if (m_nMode == kCodeModule) {
    m_nModule = exists ? module : -1;
    if (!exists) m_nMode = kCodeAuto;
  } else {
    m_nModule = -1;
  }
  m_pane.Rebuild(-1);
  ShowModeInCombo();
  m_comboSearch.LoadHistory(profile, prefix);
  m_pane.LoadState(prefix, profile);
}

void CViewCod::SaveState(const std::string& prefix, CProfile& profile) {
  m_pane.SaveState(prefix, profile);
  m_comboSearch.SaveHistory(profile, prefix);
  profile.SetProfile(prefix + "=Mode", &m_nMode, sizeof m_nMode);
  profile.SetProfile(prefix + "=Module", &m_nModule, sizeof m_nModule);
  profile.SetProfile(prefix + "=Mix", &m_nMix, sizeof m_nMix);
}

std::string CViewCod::HeaderText() {
  std::string shown = "Assemble";
  if (m_pane.ShownModule() >= 0 && m_ctx.program != nullptr)
    shown = m_ctx.program->GetSourceFileName(static_cast<size_t>(m_pane.ShownModule()));
  return "Display Code:" + shown + std::string(20, ' ');
}

namespace {

// The gutter's texts, asked for every row at every idle turn: written
// directly rather than through a format.
// "%5d:" of a line number.
std::string GutterLineText(int line) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, line).ptr;
  const size_t n = static_cast<size_t>(end - digits);
  // Pads to five places, so 42 gives three blanks, 42 and a colon; a longer number is not cut.
  std::string text(n < 5 ? 5 - n : 0, ' ');
  text.append(digits, n);
  text += ':';
  return text;
}

// "%06X" of an address.
std::string GutterAddressText(uint32_t address) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  char buf[8];
  int n = 0;
  // Digits come out lowest first and are appended in reverse. The loop runs at least once, so 0
  // gives 000000, and 0x1A2B gives 001A2B; eight places hold any 32-bit value.
  do {
    buf[n++] = kHex[address & 0xF];
    address >>= 4;
  } while (address != 0);
  std::string text(n < 6 ? 6 - n : 0, '0');
  while (n > 0) text += buf[--n];
  return text;
}

}  // namespace

// Describes the rows from firstLine on: line number or address, PC mark and breakpoint. Without a
// target the rows come back blank, and a row without an address carries at most its line number.
std::vector<GutterRow> CViewCod::Gutter(int32_t firstLine, int32_t count) {
  std::vector<GutterRow> rows(static_cast<size_t>(std::max(0, count)));
  if (m_ctx.io == nullptr) return rows;
  ::DtIodBcn bcn{};
  m_ctx.io->DtIodBcn(&bcn, CIo::kOpGet);
  const int32_t pc = m_ctx.io->GetPC();
  for (int32_t i = 0; i < count; ++i) {
    GutterRow& g = rows[static_cast<size_t>(i)];
    const int32_t row = firstLine + i;
    // Every source row shows its line number, one without code too.
    if (m_nLineNumbers && m_pane.ShownModule() >= 0) {
      std::string text;
      const int line = m_pane.RowText(row, text);
      if (line >= 0) g.text = GutterLineText(line + 1);
    }
    const int32_t address = m_pane.RowAddress(row);
    if (address < 0) continue;
    g.pc = address == pc;
    DtIodBptEntry entry{};
    entry.dwAddress = static_cast<uint32_t>(address);
    if (m_ctx.io->DtIodBpt(CIo::kBptFind, &entry) == 1 && entry.dwNumber != 0) {
      g.breakpoint = true;
      g.number = static_cast<int>(entry.dwNumber);
      // Filled needs both the entry's own enable flag and the block's switch for software
      // breakpoints as a whole.
      g.filled = entry.bEnabled != 0 && bcn.bSoftwareBreaks != 0;
    }
    if (g.text.empty()) g.text = GutterAddressText(static_cast<uint32_t>(address));
  }
  return rows;
}

// The rows start below a header of formLineHeight. With header 20, cell height 16, origin 100 and
// y 60 the row is 100 + 40 / 16 = 102. Callers rule out the header first, as a y just above the
// rows would round to the first one.
int32_t CViewCod::GutterRowOf(int32_t y) const {
  const FontMetrics& m = m_app.Metrics();
  return m_pane.m_ptOrigin.line + (y - m.formLineHeight) / std::max(1, m.cellHeight);
}

void CViewCod::OnGutterButtonDown(int32_t x, int32_t y) {
  (void)x;
  if (y < m_app.Metrics().formLineHeight) return;
  const int32_t address = m_pane.RowAddress(GutterRowOf(y));
  if (address < 0) return;
  CDropData item;
  item.m_romAddress = static_cast<uint32_t>(address);
  item.m_present = DDF_ROM_ADDRESS;
  m_app.BeginDrag(item);
}

void CViewCod::OnGutterDblClk(int32_t x, int32_t y) {
  (void)x;
  if (y < m_app.Metrics().formLineHeight) {
    m_app.ExecuteCommand("@code linenumber toggle");
    return;
  }
  const int32_t address = m_pane.RowAddress(GutterRowOf(y));
  if (address >= 0)
    m_app.ExecuteCommand(platform::StrPrintf("+sbp toggle %X", static_cast<unsigned>(address)));
}

// Splits two parallel lists into submenus: address 0xFFFFFFFF marks a group's heading, and the
// entries after it are its items. An item's id is kIdJumpFirst plus its index in the lists,
// headings counted, so after a heading at 0 the first function gets kIdJumpFirst + 1 and
// OnJumpCommand can index m_jumpTargets directly. Entries before the first heading are dropped.
std::vector<JumpMenuGroup> GroupJumpTargets(const std::vector<std::string>& names,
                                            const std::vector<uint32_t>& addresses) {
  std::vector<JumpMenuGroup> groups;
  const size_t end = std::min({addresses.size(), names.size(), static_cast<size_t>(CViewCod::kMaxJumpEntries)});
  for (size_t i = 0; i < end; ++i) {
    if (addresses[i] == 0xFFFFFFFFu) {
      if (i + 1 == CViewCod::kMaxJumpEntries) break;
      groups.push_back({names[i], {}});
    } else if (!groups.empty()) {
      groups.back().items.push_back({names[i], kIdJumpFirst + static_cast<int>(i)});
    }
  }
  return groups;
}

std::vector<JumpMenuGroup> CViewCod::BuildJumpMenu() {
  std::vector<std::string> names;
  // The ids of the menu are indexes into this list, so the two have to be renewed together.
  m_jumpTargets.clear();
  ThePdVar().ListFunctions(
      names, m_jumpTargets,
      [](const std::string& unit, uint32_t low, uint32_t high, std::vector<std::string>& n,
         std::vector<uint32_t>& a) { ElfSymListFunctions(n, a, low, high, unit); });
  return GroupJumpTargets(names, m_jumpTargets);
}

// A null popup means a chosen command, with its id in the second argument; otherwise a menu is to
// be filled. That menu is known by its first item, which is kept while the groups after it are
// built anew.
void CViewCod::OnFrameCommand(IMenuPopup* popup, int indexOrId) {
  if (popup == nullptr) return OnJumpCommand(indexOrId);
  if (popup->FirstItemId() != kIdRefer) return;
  popup->RemoveAfterFirst();
  for (const JumpMenuGroup& group : BuildJumpMenu()) popup->AppendSubMenu(group.name, group.items);
}

void CViewCod::OnJumpCommand(int id) {
  if (id < kIdJumpFirst || id > kIdJumpLast) return;
  const size_t index = static_cast<size_t>(id - kIdJumpFirst);
  // An index past the list has no current target, and a heading has no address to jump to.
  if (index >= m_jumpTargets.size() || m_jumpTargets[index] == 0xFFFFFFFFu) return;
  m_app.ExecuteCommand(platform::StrPrintf("@JUMP %X", m_jumpTargets[index]));
}

}  // namespace dbgwin
