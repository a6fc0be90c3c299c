// The trace condition forms (_TRCMASK "Mask Condition", _TRCSEARCH "Search
// Condition"): CViewMsk holds the 32 bit states of one condition, loaded
// from the TRACE window and sent back with OK as a TRACE command; CTextMsk
// edits them as X, 0 and 1.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "debugger/windows/buttons.h"
#include "debugger/windows/debug_services.h"
#include "debugger/windows/view_bas.h"
#include "debugger/windows/wnd_text.h"

namespace dbgwin {

// Tri-state bit values of the forms: 0 don't care, 1 must be 0, 2 must be 1.
inline constexpr char kTriStateText[] = "X01";

// A sunken box round cells firstCol..lastCol of a line, and its pixels.
// A label field's box carries its label, which the canvas shows whole in
// the box: a mode's label can be longer than its cells.
struct FieldBox {
  int32_t line = 0, firstCol = 0, lastCol = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::string label;
};
// The pixel rectangle of a box as the form panes draw it.
FieldBox MakeFieldBox(const FontMetrics& m, int32_t lineHeight, int32_t line, int32_t firstCol,
                      int32_t lastCol);

// The words of every form: OK runs `onOk` and closes the form when it
// answers true, CANCEL closes it; both are taken (1), anything else is not.
int FormWord(CDialogCommand& command, const DebugContext& context, const void* form,
             const std::function<bool()>& onOk);

class CTextMsk : public CWndText {
 public:
  CTextMsk(IWindowApp& app, std::array<uint32_t, 32>& states);

  // The state index a cell edits, or -1.
  int StateAt(int32_t column, int32_t line) const;
  std::vector<FieldBox> PaintExtra();

  void GetLineText(int32_t line, char* text, char* fg, char* bg) override;
  int GetCellType(int32_t column, int32_t line, int mode) override;
  uint32_t CanCopyAt(Cell cell) override;
  void CopyAt(Cell cell, CDropData& item) override;
  uint32_t CanPasteAt(Cell cell) override { return CanCopyAt(cell); }
  void PasteAt(Cell cell, const CDropData& item) override;
  void OnCellAction(int32_t column, int32_t line) override;
  // Every character is taken: space, 0, 1 and X edit a field, others do nothing.
  bool OnChar(int ch);

 private:
  // The states of the field a cell belongs to, least significant first.
  std::vector<int> FieldStates(int32_t column, int32_t line) const;
  std::array<uint32_t, 32>& m_states;
};

struct TraceCondition;

class CViewMsk : public CViewBas {
 public:
  CViewMsk(IWindowApp& app, const DebugContext& context);
  // `templateName` "_TRCSEARCH" makes the search form; the condition comes
  // from the TRACE window's answer to the form's query.
  bool OnCreate(const std::string& templateName);
  int OnCommand(CDialogCommand& command) override;
  // The command OK runs.
  std::string OkCommand() const;

  CTextMsk& MaskPane() { return m_pane; }
  std::array<uint32_t, 32> m_states{};
  bool m_bSearch = false;
  CButtonOk m_ok;
  CButtonCancel m_cancel;

 private:
  // The TRACE window's condition this form edits; null without a window.
  TraceCondition* TraceWindowCondition() const;

  DebugContext m_ctx;
  CTextMsk m_pane;
  bool m_bSending = false;  // OK's command is being run
};

}  // namespace dbgwin
