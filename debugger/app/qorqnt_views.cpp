#include "debugger/app/qorqnt_views.h"

#include <wx/panel.h>

#include "debugger/core/command/console.h"
#include "debugger/windows/wx/view_windows.h"

namespace qorqnt {

namespace {

dbgwin_wx::WindowApp& Services() {
  static dbgwin_wx::WindowApp app;
  return app;
}

// Until a USER window shows the console it goes to the front end's own
// target (standard output); the first USER window takes it over and hands
// it back when it closes.
IConsoleTarget* g_frontEndTarget = nullptr;

wxWindow* MakeUserWindow(wxWindow* frame) {
  CConsole& console = TheConsole();
  if (console.m_pUserView != nullptr &&
      dynamic_cast<dbgwin::CViewUsr*>(console.m_pUserView) == nullptr) {
    g_frontEndTarget = console.m_pUserView;
    console.m_pUserView = nullptr;
  }
  auto* window = new dbgwin_wx::UserWindow(frame, Services(), console);
  window->OnClosed([] {
    CConsole& c = TheConsole();
    if (c.m_pUserView == nullptr && g_frontEndTarget != nullptr) {
      c.m_pUserView = g_frontEndTarget;
      g_frontEndTarget = nullptr;
    }
  });
  return window;
}

}  // namespace

wxWindow* MakeWindowContent(wxWindow* frame, const std::string& kind) {
  if (kind == "USER") return MakeUserWindow(frame);
  auto* pane = new wxPanel(frame);
  pane->SetBackgroundColour(wxColour(0xFF, 0xFB, 0xF0));  // the views' background, 'S'
  return pane;
}

}  // namespace qorqnt
