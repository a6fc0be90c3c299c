// The hardware-trigger form (_HBP "H/W Trigger": CViewHbp with its pane
// CTextHbp, the trigger fields of the current condition) and the breakpoint
// entry form (_SBP "Break Point": CViewSbp, one address field). Both send
// their values with OK as HBP and SBP commands and change nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "debugger/target/io_blocks.h"
#include "debugger/windows/buttons.h"
#include "debugger/windows/combos.h"
#include "debugger/windows/debug_services.h"
#include "debugger/windows/mem_pane.h"
#include "debugger/windows/trace_forms.h"
#include "debugger/windows/view_bas.h"
#include "debugger/windows/wnd_text.h"

namespace dbgwin {

class CTextHbp : public CWndText {
 public:
  static constexpr int32_t kColumns = 46;
  static constexpr int32_t kLines = 10;
  static constexpr int kValues = 54;

  // The layout follows the current chip's trigger groups (one or two).
  CTextHbp(IWindowApp& app, const DebugContext& context);

  void LoadCondition(const ::DtIodTcn& record);
  // The HBP lines of the fields, in the order OK runs them.
  std::vector<std::string> ConditionCommands() const;
  void SubmitCondition();
  std::vector<FieldBox> PaintExtra();
  int Layout() const { return m_nLayout; }

  void GetLineText(int32_t line, char* text, char* fg, char* bg) override;
  int GetCellType(int32_t column, int32_t line, int mode) override;
  void OnCellAction(int32_t column, int32_t line) override;
  uint32_t CanCopyAt(Cell cell) override;
  void CopyAt(Cell cell, CDropData& item) override;
  uint32_t CanPasteAt(Cell cell) override { return CanCopyAt(cell); }
  void PasteAt(Cell cell, const CDropData& item) override;
  // A character on a field; false when the grid should take it.
  bool OnChar(int ch);

  std::array<int32_t, kValues> m_values{};

 private:
  enum Kind { kNone, kMode, kHex, kHexOdd, kHexEven, kTri, kOption, kDash };
  struct CellField {
    Kind kind = kNone;
    int index = -1;               // the value a cell shows
    int32_t first = 0, last = 0;  // the field's cells on its line
  };
  // The template line a pane line shows (-1 none).
  int TemplateLine(int32_t line) const;
  CellField FieldAt(int32_t column, int32_t line) const;

  DebugContext m_ctx;
  int m_nLayout = 0;
};

class CViewHbp : public CViewBas {
 public:
  CViewHbp(IWindowApp& app, const DebugContext& context);
  bool OnCreate();
  int OnCommand(CDialogCommand& command) override;
  // The top row's label, left of the condition combo.
  std::vector<HeaderText> BuildLabels() const;

  CTextHbp& TriggerPane() { return m_pane; }
  CComboField m_combo;
  CButtonOk m_ok;
  CButtonCancel m_cancel;

 private:
  DebugContext m_ctx;
  CTextHbp m_pane;
};

class CViewSbp : public CViewBas {
 public:
  CViewSbp(IWindowApp& app, const DebugContext& context);
  bool OnCreate();
  int OnCommand(CDialogCommand& command) override;
  // The command OK runs; empty when the field's text cannot travel in one.
  std::string OkCommand() const;

  bool CanCut() override { return m_combo.CanCopy(); }
  void Cut() override { m_combo.ClipCut(); }
  bool CanCopy() override { return m_combo.CanCopy(); }
  void Copy() override { m_combo.ClipCopy(); }
  uint32_t CanPaste() override;
  void Paste() override { m_combo.ClipPaste(); }
  uint32_t CanDropAt(int32_t x, int32_t y) override;
  void DropAt(int32_t x, int32_t y, const CDropData& item) override;

  CComboField m_combo;
  CButtonOk m_ok;
  CButtonCancel m_cancel;

 private:
  bool InField(int32_t x, int32_t y);
  DebugContext m_ctx;
};

}  // namespace dbgwin
