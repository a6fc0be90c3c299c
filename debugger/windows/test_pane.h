// The TEST window: CTextTst lists every row of the program's address list
// with the instruction decoder's length, branch kind and branch target
// (isa::DecodeBranch, from column kDecodeColumn).
#pragma once

#include <cstdint>
#include <string>

#include "debugger/windows/debug_services.h"
#include "debugger/windows/view_bas.h"
#include "debugger/windows/wnd_text.h"

namespace dbgwin {

class CTextTst : public CWndText {
 public:
  static constexpr int32_t kDecodeColumn = 60;
  CTextTst(IWindowApp& app, const DebugContext& context);
  std::string LineText(int32_t line);
  void GetLineText(int32_t line, char* text, char* fg, char* bg) override;

 private:
  DebugContext m_ctx;
};

class CViewTst : public CViewBas {
 public:
  CViewTst(IWindowApp& app, const DebugContext& context);
  bool OnCreate();
  CTextTst& TestPane() { return m_pane; }

 private:
  CTextTst m_pane;
};

}  // namespace dbgwin
