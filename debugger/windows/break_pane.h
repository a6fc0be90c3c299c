// The BREAK window: CViewBrk with its trigger and breakpoint controls, and
// CTextBrk, the software-breakpoint table one entry a line. Every change is
// an SBP or HBP command; the window repaints from the events they send.
#pragma once

#include <cstdint>
#include <string>

#include "debugger/target/io_blocks.h"
#include "debugger/windows/buttons.h"
#include "debugger/windows/combos.h"
#include "debugger/windows/debug_services.h"
#include "debugger/windows/drop_data.h"
#include "debugger/windows/view_bas.h"
#include "debugger/windows/wnd_text.h"

namespace dbgwin {

enum BreakMenuId : int { kBreakMenu = 2900, kBreakPaneMenu = 2930 };

class CTextBrk : public CWndText {
 public:
  static constexpr int32_t kStateColumn = 13;

  CTextBrk(IWindowApp& app, const DebugContext& context);
  // Reads the table first, so the window opens on the existing breakpoints.
  bool Create(IPaneHost* host) override;

  int32_t Count() const { return m_nCount; }
  // The entry of a line; false past the table.
  bool Entry(int32_t line, DtIodBptEntry& entry);
  // The text a line shows: " %2d [%06X] %-6s %s".
  std::string LineText(int32_t line);

  void OnNotify(int code, intptr_t lParam) override;
  void GetLineText(int32_t line, char* text, char* fg, char* bg) override;
  void OnCellAction(int32_t column, int32_t line) override;
  uint32_t CanCutAt(Cell) override;
  void CutAt(Cell cell, CDropData& item) override;
  uint32_t CanCopyAt(Cell) override;
  void CopyAt(Cell cell, CDropData& item) override;
  uint32_t CanPasteAt(Cell) override { return DDF_ROM_ADDRESS; }
  void PasteAt(Cell, const CDropData& item) override;
  int GetContextMenuId(int32_t x, int32_t y) override;
  // Space, Enter and Delete on the cursor's line; true when taken.
  bool OnChar(int ch);
  bool OnDeleteKey();

  int32_t m_nParameter1 = -1;

 private:
  void ReadCount();

  DebugContext m_ctx;
  int32_t m_nCount = 0;
};

class CViewBrk : public CViewBas {
  // First: the combos read the block through it while they are constructed.
  DebugContext m_ctx;

 public:
  CViewBrk(IWindowApp& app, const DebugContext& context);
  bool OnCreate();
  void OnNotify(int code, intptr_t lParam) override;
  // The two buttons and the three combos (action, condition, enable) shown
  // from the break-condition block.
  void RefreshControls();

  CTextBrk& BreakPane() { return m_pane; }
  CButtonHbp m_buttonHbp;
  CButtonSbp m_buttonSbp;
  CComboChoice m_comboAction;
  CComboChoice m_comboCondition;
  CComboChoice m_comboEnable;

 private:
  ::DtIodBcn ReadBcn();
  CTextBrk m_pane;
};

}  // namespace dbgwin
