// The debugger windows' view windows on the toolkit: the application
// services the models use (WindowApp), the in-process drag the main frame
// follows (DragFollower), a view window holding one text pane (PaneView)
// and the USER window (UserWindow).
#pragma once

#include <wx/panel.h>
#include <wx/textentry.h>

#include <functional>
#include <map>
#include <memory>

#include "debugger/windows/executor_app.h"
#include "debugger/windows/user_window.h"
#include "debugger/windows/view_bas.h"
#include "debugger/windows/wx/controls.h"
#include "debugger/windows/wx/pane_canvas.h"
#include "debugger/windows/wx/system_clipboard.h"

namespace dbgwin_wx {

// The font every pane and the USER window use, and its metrics.
const wxFont& WindowFont();
// The window font's height in pixels (0: the system's 12 points), set once
// before the first window is made: the font is made at its first use.
void SetWindowFontHeight(int pixels);
dbgwin::FontMetrics MeasureFontMetrics(wxWindow* window);

// Follows a drag while the given window (the main frame) holds the mouse
// and hands the item to the view under the release point.
class DragFollower : public wxEvtHandler, public dbgwin::IDragTargets {
 public:
  explicit DragFollower(dbgwin::DragTracker& tracker) : m_tracker(tracker) {}
  ~DragFollower() override;
  void SetFrame(wxWindow* frame) { m_frame = frame; }
  // The tracker holds the item; the frame takes the mouse from here.
  void Start();
  bool Following() const { return m_capturing != nullptr; }

  // The views items may be dropped on, by their window.
  void AddView(wxWindow* window, dbgwin::CViewBas* view) { m_views[window] = view; }
  void RemoveView(wxWindow* window);

  // IDragTargets
  dbgwin::CViewBas* ViewFromPoint(int32_t x, int32_t y, int32_t& viewX, int32_t& viewY) override;
  void BringToTop(dbgwin::CViewBas* view) override;

 private:
  void OnMouse(wxMouseEvent& event);
  void OnLost(wxMouseCaptureLostEvent& event);
  void Stop();

  dbgwin::DragTracker& m_tracker;
  wxWindow* m_frame = nullptr;
  wxWindow* m_capturing = nullptr;
  std::map<wxWindow*, dbgwin::CViewBas*> m_views;
};

// The windows' application services on the toolkit: the command executor,
// the clipboard item over the system clipboard, drags followed by the frame.
class WindowApp : public dbgwin::ExecutorWindowApp {
 public:
  WindowApp();
  void BeginDrag(const dbgwin::CDropData& item) override;
  DragFollower& Follower() { return m_follower; }
  // Measures the font on a window once one exists.
  void MeasureOn(wxWindow* window);

 private:
  DragFollower m_follower;
  bool m_bMeasured = false;
};

// The program's menus by resource id, for the views' context menus: a new
// menu the caller owns, or null for none. Its items' events reach the
// window's parents as any menu command does.
using MenuSource = std::function<wxMenu*(int menuId)>;
void SetMenuSource(MenuSource source);

// What every view window answers the same way: focus among its direct
// children, screen points, its context menus from the program's menu
// source, no profile of its own yet.
class ViewWindow : public wxPanel, public dbgwin::IViewHost {
 public:
  explicit ViewWindow(wxWindow* parent);
  int FocusedChild() override;
  void FocusChild(int id) override;
  void ScreenToView(int32_t& x, int32_t& y) override;
  void PopupMenu(int menuId, int32_t screenX, int32_t screenY) override;
  bool IsFormFrame() override { return false; }
  void SetMaxClientSize(int32_t, int32_t) override {}
  CProfile* DefaultProfile() override { return nullptr; }

  // The Edit menu's keys beyond the view's Cut, Copy and Paste: Select All
  // (a focused text field's text first, else the view's) and the window's
  // Delete key, where it has them.
  virtual bool CanSelectAll();
  virtual void SelectAll();
  virtual bool CanDelete() { return false; }
  virtual void Delete() {}
  // Before an Edit command or its enabling: the toolkit controls' selections
  // go to their models.
  virtual void SyncEditState() {}

 protected:
  // The focused text field among the window's children, or null.
  wxTextEntry* FocusedTextEntry();
};

// A view window with one text pane filling it; the view's Tab order is its
// children's order.
class PaneView : public ViewWindow {
 public:
  PaneView(wxWindow* parent, WindowApp& app, dbgwin::CViewBas& view, dbgwin::CWndText& pane,
           int templateId);
  ~PaneView() override;
  PaneCanvas* Canvas() { return m_canvas; }

  // IViewHost
  std::vector<dbgwin::ViewChild> Children() override;
  bool PaneRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) override;
  std::string DocumentTitle() override { return std::string(); }
  int TemplateId() override { return m_nTemplate; }

 private:
  WindowApp& m_app;
  dbgwin::CViewBas& m_view;
  PaneCanvas* m_canvas;
  int m_nTemplate;
};

// The USER window: the console's output above, the command line below.
class UserWindow : public ViewWindow {
 public:
  UserWindow(wxWindow* parent, WindowApp& app, CConsole& console);
  ~UserWindow() override;
  dbgwin::CViewUsr& View() { return *m_view; }
  RichOutput* Output() { return m_output; }
  ComboAdapter* CommandLine() { return m_command; }

  // The keyboard goes where the view sends it: its command line.
  void SetFocus() override;

  // IViewHost
  std::vector<dbgwin::ViewChild> Children() override;
  bool PaneRect(int32_t&, int32_t&, int32_t&, int32_t&) override { return false; }
  std::string DocumentTitle() override { return "USER"; }
  int TemplateId() override { return 2000; }

  // Select All takes the focused field, else the whole output.
  bool CanSelectAll() override { return true; }
  void SelectAll() override;
  void SyncEditState() override;

 private:
  void Place();

  WindowApp& m_app;
  std::unique_ptr<dbgwin::CViewUsr> m_view;
  RichOutput* m_output = nullptr;
  ComboAdapter* m_command = nullptr;
};

// Tab and Shift+Tab in a view window go to its view, which moves the focus.
void RouteTabToView(wxWindow* window, dbgwin::CViewBas& view, std::function<bool()> aimedAtPane);
// Enter anywhere in a form window (a pane, a field, a button) is the
// form's OK, before the focused child sees it.
void RouteEnterToForm(wxWindow* window, dbgwin::CViewBas& view);

}  // namespace dbgwin_wx
