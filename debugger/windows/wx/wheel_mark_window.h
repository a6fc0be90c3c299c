// The wheel mark on the toolkit: a small window over the middle-press
// point, holding the mouse while the pan runs; every 100 ms the model turns
// the pointer's offset into scrolls of the window under the press point: a
// text pane through its model, any other window by the toolkit's line and
// page scrolls (USER's output, the C-watch tree).
#pragma once

#include <wx/timer.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <memory>

#include "debugger/windows/wheel_mark.h"

namespace dbgwin_wx {

class WheelMarkController : public dbgwin::IWheelHost {
 public:
  WheelMarkController();
  ~WheelMarkController() override;

  // A middle press at a screen point (from the shell's middle-button hook,
  // gui::IShellClient::MiddleButtonDown): true when the mark runs and the
  // press is taken. The pan lasts while the button is held.
  bool OnMiddleButtonDown(int32_t x, int32_t y);
  bool Running() const { return m_mark != nullptr; }
  // The mark's window while it runs (for tests).
  wxWindow* Mark() const { return m_mark; }

  // IWheelHost
  bool ClassNameAt(int32_t x, int32_t y, std::string& name) override;
  bool CreateMark(int32_t x, int32_t y) override;
  bool TargetAlive() override { return m_target.get() != nullptr; }
  void SendScroll(const dbgwin::WheelScroll& scroll) override;
  void RepaintTarget() override;
  void RepaintMark() override;
  void CloseMark() override;

 private:
  void OnTimer(wxTimerEvent& event);

  std::unique_ptr<dbgwin::CWndWheel> m_model;
  wxWeakRef<wxWindow> m_target;
  wxWindow* m_mark = nullptr;
  wxTimer m_timer;
  bool m_bClosing = false;
};

}  // namespace dbgwin_wx
