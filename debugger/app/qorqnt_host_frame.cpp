// The host's main frame layer of the frame logic (IMainFrameHost): the frame's
// placement, its bars and their state in the per-user store, the boxes and the
// frame's end; and the guide bar's layer (IGuideBarHost): its labels, the held
// keys and the key table's sheet.
//
// The three tool bars "Tool", "Debug" and "Window" (1060-1062) start in one
// row along the top; each docks on any edge of the MDI area or floats
// (gui/dock_bars). The guide bar (1260) and the status bar stay fixed below.
// The bar state lives in $XDG_CONFIG_HOME/qentra/QorQnt/settings.ini, section
// "2.02\FrameToolBarState": "Bar1060=1" for each bar's visibility,
// "Bar1060Dock=left 1 0 0" for each tool bar's place; a damaged place leaves
// the bar where it starts. The window layout is the profile's.
#include <wx/display.h>
#include <wx/utils.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "debugger/app/qorqnt_guide.h"
#include "debugger/app/qorqnt_host.h"
#include "debugger/app/qorqnt_main_frame.h"
#include "debugger/command/console.h"
#include "gui/app_shell.h"
#include "gui/common_dialogs.h"
#include "gui/dock_bars.h"
#include "gui/gtk_stacking.h"
#include "gui/screen_placement.h"
#include "platform/user_store.h"

namespace qorqnt {

// ---- IMainFrameHost

bool QorQntHost::GetFramePlacement(WindowPlacement& placement) {
  if (m_frame == nullptr) return false;
  const wxRect r = m_frame->NormalRect();
  placement = WindowPlacement{};
  placement.show = m_frame->IsIconized()    ? kShowMinimised
                   : m_frame->IsMaximized() ? kShowMaximised
                                            : kShowNormal;
  placement.normal = {r.x, r.y, r.GetRight() + 1, r.GetBottom() + 1};
  return true;
}

void QorQntHost::SetFramePlacement(const WindowPlacement& placement) {
  if (m_frame == nullptr) return;
  // Wholly on the work area: a frame stored off the screen or larger than
  // it comes back with its close box, guide bar and status bar in sight.
  const gui::Rect r = gui::WholeOnWorkArea(placement.normal, {MainFrame::kLeastWidth, MainFrame::kLeastHeight});
  m_frame->SetSize(r.x, r.y, r.w, r.h);
  m_frame->SetNormalRect(wxRect(r.x, r.y, r.w, r.h));
  if (placement.show == kShowMaximised) m_frame->Maximize(true);
  if (placement.show == kShowMinimised) m_frame->Iconize(true);
  if (placement.show != kShowHide) {
    m_frame->Show();
    // A window manager places a frame itself when it maps it: the place is
    // asked for again once the frame is on the screen.
    if (placement.show != kShowMaximised && placement.show != kShowMinimised) gui::MoveOnceMapped(*m_frame, r.x, r.y);
  }
}

ScreenArea QorQntHost::Screen() {
  ScreenArea area;
  wxRect all;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) all.Union(wxDisplay(i).GetGeometry());
  if (!all.IsEmpty()) area.virtual_screen = {all.x, all.y, all.GetRight() + 1, all.GetBottom() + 1};
  return area;
}

void QorQntHost::MoveFrame(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (m_frame != nullptr) m_frame->SetSize(x, y, width, height);
}

bool QorQntHost::BarVisible(FrameBar bar) { return m_frame != nullptr && m_frame->BarShown(bar); }

void QorQntHost::ShowBar(FrameBar bar, bool show) {
  if (m_frame == nullptr) return;
  m_frame->ShowBar(bar, show);
  if (bar == FrameBar::kPfGuide && m_dbgFrame) m_dbgFrame->Guide().InvalidateLabels();
}

namespace {

// The tool bars, which dock and float; the other bars keep only their
// visibility.
constexpr FrameBar kDockingBars[] = {FrameBar::kTool, FrameBar::kDebug, FrameBar::kWindow};

std::string VisibleKey(int bar) { return "Bar" + std::to_string(kBarIds[bar]); }
std::string PlaceKey(FrameBar bar) {
  return "Bar" + std::to_string(kBarIds[static_cast<int>(bar)]) + "Dock";
}

}  // namespace

// Each bar's visibility under its id, and where each tool bar docks or
// floats ("Bar1060Dock").
void QorQntHost::SaveBarState(const std::string& section) {
  if (m_frame == nullptr) return;
  platform::UserStore store(kUserStoreName);
  std::vector<std::pair<std::string, std::string>> entries;
  for (int bar = 0; bar < kFrameBarCount; ++bar) {
    entries.emplace_back(VisibleKey(bar), BarVisible(static_cast<FrameBar>(bar)) ? "1" : "0");
  }
  for (FrameBar bar : kDockingBars) {
    entries.emplace_back(PlaceKey(bar), gui::FormatDockPlace(m_frame->BarPlace(bar)));
  }
  std::string error;
  if (!store.ReplaceSection(section, entries, &error)) {
    ::DebugTrace(1, "Bar state not saved: %s\n", error.c_str());
  }
}

void QorQntHost::LoadBarState(const std::string& section) {
  if (m_frame == nullptr) return;
  const platform::UserStore store(kUserStoreName);
  // A missing or unreadable entry leaves the bar as it is.
  for (FrameBar bar : kDockingBars) {
    if (auto place = gui::ParseDockPlace(store.GetString(section, PlaceKey(bar)))) {
      m_frame->SetBarPlace(bar, *place);
    }
  }
  m_frame->ApplyBars();
  for (int bar = 0; bar < kFrameBarCount; ++bar) {
    const int shown = store.GetInt(section, VisibleKey(bar), -1);
    if (shown == 0 || shown == 1) ShowBar(static_cast<FrameBar>(bar), shown == 1);
  }
}

bool QorQntHost::MessageBox(const std::string& text, const std::string& caption,
                            MessageBoxKind kind) {
  long style = gui::kMbOk | gui::kMbIconInformation;
  if (kind == MessageBoxKind::kOkExclamation) style = gui::kMbOk | gui::kMbIconExclamation;
  if (kind == MessageBoxKind::kOkCancelQuestion) style = gui::kMbOkCancel | gui::kMbIconQuestion;
  return gui::ShowMessageBox(m_frame, text, caption, style) == gui::kIdOk;
}

void QorQntHost::DestroyMainFrame() {
  if (m_frame == nullptr) return;
  m_bClosing = true;
  // The windows go first, each heard by the window list with its view.
  if (m_dbgFrame) m_dbgFrame->Windows().CloseAllWindows();
  if (m_shell) m_shell->Stop();
  DestroySplash();
  MainFrame* frame = m_frame;
  m_frame = nullptr;
  frame->Destroy();
}

bool QorQntHost::RaiseOtherWindow(platform::WindowHandle) {
  // Window managers refuse focus stealing: the raise is left to the other
  // program, which the caller messages next.
  return false;
}

// ---- IGuideBarHost

void QorQntHost::SetGuideLabels(const std::array<std::string, 10>& labels) {
  if (m_frame != nullptr) m_frame->guide->SetLabels(labels);
}

// The keys held as the program's input says: asking the display would be a
// round trip at every key, click and idle label update.
HeldModifiers QorQntHost::Modifiers() {
  return m_shell ? HeldModifiers{m_shell->ShiftHeld(), m_shell->CtrlHeld()} : HeldModifiers{};
}

bool QorQntHost::ShowPfKeySheet(PfKeyTable& table) {
  if (m_frame == nullptr) return false;
  PfKeySheet sheet(m_frame, table);
  if (sheet.ShowModal() != wxID_OK) return false;
  sheet.CopyTo(table);
  return true;
}

}  // namespace qorqnt
