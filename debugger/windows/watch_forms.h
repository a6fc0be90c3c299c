// The new-watch-point form: the loaded program's data symbols that match a
// wild-card pattern, an element type, a display kind, a length and an
// offset; OK sends one "@wp" line per selected symbol to the watch window.
// The watch window's WP MODIFY fills it with an "@wpmod" line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "debugger/windows/buttons.h"
#include "debugger/windows/combos.h"
#include "debugger/windows/mem_pane.h"
#include "debugger/windows/user_window.h"
#include "debugger/windows/view_bas.h"
#include "debugger/windows/watch_pane.h"

namespace dbgwin {

// '*' takes the rest of the name, '?' any one character; other characters
// compare without regard to case; pattern and name end together.
bool WildcardMatch(std::string_view pattern, std::string_view name);

class CViewWps : public CViewBas {
 public:
  CViewWps(IWindowApp& app, IWatchProgram& program);

  void FillSymbolList();
  // OK (and a double click in the list): one line per selected symbol, then
  // the form closes; nothing while the choice is incomplete.
  void SendWatchPoints();
  int OnWpMod(CDialogCommand& command);
  void OnPatternChanged() { m_bRefillPending = 1; }
  void OnListDoubleClick() { SendWatchPoints(); }

  bool OnCreate();
  int OnCommand(CDialogCommand& command) override;
  int OnIdle(int count) override;
  // The five row labels of the form.
  std::vector<HeaderText> BuildLabels() const;

  // The frame closes the form when this is called (posted WM_CLOSE).
  std::function<void()> m_closeFrame;

  CComboWps2 m_comboPattern;
  CComboField m_comboType;
  CComboField m_comboDisplay;
  CComboDigits m_comboLength;
  CComboDigits m_comboOffset;
  CListWps m_list;
  CButtonOk m_ok;
  CButtonCancel m_cancel;
  int32_t m_bRefillPending = 0;
  int32_t m_nReplace = 0;

 private:
  void Close();
  IWatchProgram& m_program;
};

}  // namespace dbgwin
