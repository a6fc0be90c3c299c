#include "debugger/windows/watch_forms.h"

#include <algorithm>

#include "debugger/command/command_text.h"
#include "debugger/command/dialog_command.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace dbgwin {

using platform::StrPrintf;

namespace {

// The display kinds in the form's order (the watch window's codes differ).
constexpr const char* kFormDisplays[] = {"BIN", "OCT", "DEC", "HEX", "ASCII"};
constexpr size_t kPatternLimit = 254;

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  size_t i = 0;
  for (;; ++i) {
    if (i < pattern.size() && pattern[i] == '*') return true;
    if (i == pattern.size()) return i == name.size();
    if (i == name.size()) return false;
    if (pattern[i] == '?') continue;
    if (platform::AsciiUpper(pattern[i]) != platform::AsciiUpper(name[i])) return false;
  }
}

CViewWps::CViewWps(IWindowApp& app, IWatchProgram& program)
    : CViewBas(app),
      m_comboPattern(app),
      m_comboType(MakeComboWps3(app)),
      m_comboDisplay(MakeComboWps4(app)),
      m_comboLength(MakeComboWps5(app)),
      m_comboOffset(MakeComboWps6(app)),
      m_ok(app),
      m_cancel(app),
      m_program(program) {
  m_nBackColour = 7;
}

bool CViewWps::OnCreate() {
  // The form is as wide as its labels and fields, 22 cells, and as tall as
  // a hundred form lines (the list takes what is left).
  const FontMetrics& m = m_app.Metrics();
  FitFrameToContent(22 * m.cellWidth, 100 * m.formLineHeight);
  FillSymbolList();
  return true;
}

void CViewWps::FillSymbolList() {
  m_list.m_items.clear();
  m_list.m_selected.clear();
  ++m_list.m_nVersion;
  const std::string pattern = m_comboPattern.m_strText.substr(0, kPatternLimit);
  if (!m_program.SymbolTableLoaded()) return;
  for (const ElfSymbol& symbol : m_program.DataSymbols())
    if (symbol.kind == kSymData && WildcardMatch(pattern, symbol.name)) m_list.m_items.push_back(symbol.name);
  std::sort(m_list.m_items.begin(), m_list.m_items.end());
  m_list.m_selected.assign(m_list.m_items.size(), false);
}

void CViewWps::Close() {
  if (m_closeFrame) m_closeFrame();
}

void CViewWps::SendWatchPoints() {
  const int type = m_comboType.m_nSelection, display = m_comboDisplay.m_nSelection;
  const auto types = WatchTypeNames();
  if (type < 0 || static_cast<size_t>(type) >= types.size() || display < 0 || display >= 5) return;
  const std::string length = m_comboLength.m_strText, offset = m_comboOffset.m_strText;
  if (std::find(m_list.m_selected.begin(), m_list.m_selected.end(), true) == m_list.m_selected.end()) return;
  // Every line has the same options in front of its symbol.
  std::string options = "@wp";
  if (m_nReplace != 0) options += StrPrintf(" REPLACE:%d", m_nReplace);
  if (!length.empty()) options += " LEN:" + length;
  if (!offset.empty()) options += " OFFSET:" + offset;
  options += std::string(" DISPLAY:") + kFormDisplays[display];
  options += std::string(" TYPE:") + types[static_cast<size_t>(type)].name;
  options += ' ';
  std::string name, line;
  for (size_t i = 0; i < m_list.m_items.size(); ++i) {
    if (!m_list.m_selected[i]) continue;
    // Symbol names are outside text: each travels as one quoted token.
    if (!QuoteCommandToken(m_list.m_items[i], name)) continue;
    line.assign(options).append(name);
    m_app.ExecuteCommand(line);
  }
  Close();
}

int CViewWps::OnWpMod(CDialogCommand& command) {
  int32_t n = 0;
  if (command.TokenCount() < 7 || command.Match(1, "%n", &n) != 2) return 0;
  m_nReplace = n;
  FillSymbolList();
  const std::vector<std::string>& t = command.m_astrTokens;
  // A symbol of the list is selected; an entry given as a plain address
  // selects nothing (the list holds symbol names only).
  if (std::find(m_list.m_items.begin(), m_list.m_items.end(), t[2]) != m_list.m_items.end()) m_list.SelectExact(t[2]);
  m_comboType.SelectExact(t[3]);
  m_comboDisplay.SelectExact(t[4]);
  m_comboLength.SetText(t[5]);
  m_comboOffset.SetText(t[6]);
  return 1;
}

int CViewWps::OnCommand(CDialogCommand& command) {
  if (command.Match(0, "OK") == -1) {
    SendWatchPoints();
    return 1;
  }
  if (command.Match(0, "CANCEL") == -1) {
    Close();
    return 1;
  }
  if (command.Match(0, "WPMOD") != 0) return OnWpMod(command);
  return 0;
}

int CViewWps::OnIdle(int count) {
  if (m_bRefillPending != 0) {
    m_bRefillPending = 0;
    FillSymbolList();
  }
  return CViewBas::OnIdle(count);
}

std::vector<HeaderText> CViewWps::BuildLabels() const {
  return {{0, 0, "Wild Card"}, {1, 0, "Data Type"}, {2, 0, "Disp.Type"}, {3, 0, "Length"}, {4, 0, "Offset"}};
}

}  // namespace dbgwin
