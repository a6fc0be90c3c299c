// What the makers of the window kinds share: the windows' application and
// context, a view model's window and the hooks the window sets on its view
// model; and the makers of qorqnt_views_*.cpp, which MakeWindowContent calls
// by kind. Included only by qorqnt_views*.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "debugger/app/qorqnt_views.h"
#include "debugger/app/qorqnt_windows.h"
#include "debugger/command/dialog_command.h"
#include "debugger/windows/debug_services.h"
#include "debugger/windows/wx/view_windows.h"

class wxWindow;

namespace qorqnt {

// The windows' application, one for all of them.
dbgwin_wx::WindowApp& Services();
// The windows' context: the target I/O object and the loaded program.
dbgwin::DebugContext Context();
// A view model's window, titled by its kind; the application hears when
// the view goes.
ModelWindow* NewWindow(wxWindow* frame, dbgwin::CViewBas& view, const std::string& kind,
                       int templateId, int controlRows, int headerRows, int paneColumn);

// A view model whose header redraws, events and idle calls the window
// hears of as well.
template <class View>
class Hooked : public View {
 public:
  using View::View;
  void RedrawHeader(int part) override {
    View::RedrawHeader(part);
    if (onHeader) onHeader();
  }
  void OnNotify(int code, intptr_t lParam) override {
    View::OnNotify(code, lParam);
    if (afterNotify) afterNotify(code);
  }
  int OnIdle(int count) override {
    const int more = View::OnIdle(count);
    if (afterIdle) afterIdle();
    return more;
  }
  int OnCommand(CDialogCommand& command) override {
    if (beforeCommand) beforeCommand(command);
    const int taken = View::OnCommand(command);
    if (taken != 0 && afterCommand) afterCommand();
    return taken;
  }
  std::function<void()> onHeader;
  std::function<void(int)> afterNotify;
  std::function<void()> afterIdle;
  // Before the view is offered a line (every line reaches the topmost view).
  std::function<void(const CDialogCommand&)> beforeCommand;
  // After a command the view took (its window shows it at once, active or not).
  std::function<void()> afterCommand;
};

template <class View>
void RefreshOnHeader(Hooked<View>& view, ModelWindow* window) {
  view.onHeader = [window] { window->RefreshHeader(); };
}

// ---- the kinds of qorqnt_views_*.cpp
WindowContent MakeCode(wxWindow* frame, const std::string& kind);
// The trigger and trace condition forms.
WindowContent MakeMask(wxWindow* frame, const std::string& kind);
WindowContent MakeHbp(wxWindow* frame, const std::string& kind);
WindowContent MakeSbp(wxWindow* frame, const std::string& kind);
// RAM and ROM (made for dbgwin::CViewRam and dbgwin::CViewRom), PORT and
// the word space.
template <class View>
WindowContent MakeMemory(wxWindow* frame, const std::string& kind, int templateId);
WindowContent MakePort(wxWindow* frame, const std::string& kind);
WindowContent MakeWordSpace(wxWindow* frame, const std::string& kind);
WindowContent MakeWatch(wxWindow* frame, const std::string& kind);
WindowContent MakeWatchForm(wxWindow* frame, const std::string& kind);
WindowContent MakeCWatch(wxWindow* frame, const std::string& kind);

}  // namespace qorqnt
