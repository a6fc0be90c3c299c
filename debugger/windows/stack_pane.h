// The STACK window: CTextStk lists the call frames found by unwinding the
// stack from the current registers (at most 99 unwound frames and the last
// one), rebuilt at idle after a stop; CViewStk only hosts it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "debugger/target/io_blocks.h"
#include "debugger/windows/debug_services.h"
#include "debugger/windows/view_bas.h"
#include "debugger/windows/wnd_text.h"

namespace dbgwin {

struct StackFrame {
  uint32_t kind = 0;           // 1 found by unwinding, 0 the last frame
  uint32_t functionStart = 0;  // 0xFFFFFFFF when unknown
  ::DtIodReg registers{};
};

class CTextStk : public CWndText {
 public:
  static constexpr int32_t kMaxUnwound = 99;
  static constexpr int32_t kMaxFrames = kMaxUnwound + 1;

  CTextStk(IWindowApp& app, const DebugContext& context);

  void Rebuild();
  int32_t FrameCount() const { return m_nCount; }
  const StackFrame& Frame(int32_t i) const { return m_frames[static_cast<size_t>(i)]; }
  std::string LineText(int32_t line) const;

  int OnIdle(int count) override;
  void OnNotify(int code, intptr_t lParam) override;
  void GetLineText(int32_t line, char* text, char* fg, char* bg) override;
  void OnCellAction(int32_t column, int32_t line) override;
  uint32_t CanCopyAt(Cell cell) override;
  void CopyAt(Cell cell, CDropData& item) override;

  bool m_bRebuildPending = true;

 private:
  DebugContext m_ctx;
  int32_t m_nCount = 0;
  std::array<StackFrame, kMaxFrames> m_frames{};
};

class CViewStk : public CViewBas {
 public:
  CViewStk(IWindowApp& app, const DebugContext& context);
  bool OnCreate();
  CTextStk& StackPane() { return m_pane; }

 private:
  CTextStk m_pane;
};

}  // namespace dbgwin
