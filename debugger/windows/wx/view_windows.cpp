/*
 * Puts the debugger's view models on toolkit windows and turns toolkit events into model calls. A
 * window builds its controls around models, makes itself the view's host and registers with the
 * shared DragFollower, and its destructor undoes this before the models can go. WindowApp is
 * shared by the windows: it carries the font metrics, the clipboard and the follower, and the
 * first window measured gives the follower the frame that will hold the mouse. During a drag,
 * mouse events reach that frame, are turned into screen points for the tracker, and come back
 * through ViewFromPoint to find the view below. Keys are caught in char hooks, ahead of the
 * focused control.
 */
#include "debugger/windows/wx/view_windows.h"

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>

#include "debugger/windows/colour_letters.h"
#include "gui/gtk_stacking.h"
#include "gui/mdi_child.h"
#include "gui/mdi_client.h"

namespace dbgwin_wx {

namespace {

SystemClipboard& TheSystemClipboard() {
  static SystemClipboard clipboard;
  return clipboard;
}

}  // namespace

namespace {
int g_windowFontHeight = 0;
}  // namespace

void SetWindowFontHeight(int pixels) { g_windowFontHeight = pixels > 0 ? pixels : 0; }

const wxFont& WindowFont() {
  static const wxFont font = gui::MakeCellFont(g_windowFontHeight);
  return font;
}

dbgwin::FontMetrics MeasureFontMetrics(wxWindow* window) {
  dbgwin::FontMetrics m;
  wxClientDC dc(window);
  dc.SetFont(WindowFont());
  wxCoord w = 0, h = 0, descent = 0, leading = 0;
  dc.GetTextExtent("0", &w, &h, &descent, &leading);
  // The lower bounds keep the metrics usable as divisors and sizes: GetMetric answers -1 for a
  // metric the platform lacks, which becomes 1 here (4 for the drag distances).
  m.cellWidth = std::max(w, 1);
  m.cellHeight = std::max(h + leading, 1);
  m.edgeX = std::max(wxSystemSettings::GetMetric(wxSYS_EDGE_X, window), 1);
  m.edgeY = std::max(wxSystemSettings::GetMetric(wxSYS_EDGE_Y, window), 1);
  // With a cell height of 16 and an edge of 2, a form line is 16 + 4 * 2 = 24 pixels.
  m.formLineHeight = m.cellHeight + 4 * m.edgeY;
  m.vScrollWidth = std::max(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, window), 1);
  m.hScrollHeight = std::max(wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, window), 1);
  m.dragX = std::max(wxSystemSettings::GetMetric(wxSYS_DRAG_X, window), 4);
  m.dragY = std::max(wxSystemSettings::GetMetric(wxSYS_DRAG_Y, window), 4);
  return m;
}

// --- the drag ---

DragFollower::~DragFollower() { Stop(); }

void DragFollower::Start() {
  if (m_frame == nullptr || m_capturing != nullptr) return;
  // The pane that started the drag lets go of the mouse; the frame has it
  // until the release.
  if (wxWindow* held = wxWindow::GetCapture()) held->ReleaseMouse();
  // Kept apart from m_frame so that Stop unbinds and releases the very window that was captured,
  // even if SetFrame has named another since.
  m_capturing = m_frame;
  m_capturing->CaptureMouse();
  m_capturing->Bind(wxEVT_MOTION, &DragFollower::OnMouse, this);
  m_capturing->Bind(wxEVT_LEFT_UP, &DragFollower::OnMouse, this);
  m_capturing->Bind(wxEVT_MOUSE_CAPTURE_LOST, &DragFollower::OnLost, this);
}

// Ends the following of a drag; a second call does nothing. The field is cleared before the window
// is touched, so a nested call returns at once.
void DragFollower::Stop() {
  if (m_capturing == nullptr) return;
  wxWindow* window = m_capturing;
  m_capturing = nullptr;
  window->Unbind(wxEVT_MOTION, &DragFollower::OnMouse, this);
  window->Unbind(wxEVT_LEFT_UP, &DragFollower::OnMouse, this);
  window->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &DragFollower::OnLost, this);
  // The toolkit asserts when a window without the capture releases it, hence the test.
  if (window->HasCapture()) window->ReleaseMouse();
  window->SetCursor(wxNullCursor);
}

void DragFollower::RemoveView(wxWindow* window) { m_views.erase(window); }

void DragFollower::OnMouse(wxMouseEvent& event) {
  if (m_capturing == nullptr) return;
  // Positions arrive relative to the capturing frame, but the views lie in other windows, so the
  // tracker is given screen coordinates.
  const wxPoint screen = m_capturing->ClientToScreen(event.GetPosition());
  if (event.GetEventType() == wxEVT_MOTION) {
    const dbgwin::DragCursor cursor = m_tracker.OnMouseMove(screen.x, screen.y, *this);
    m_capturing->SetCursor(wxCursor(cursor == dbgwin::DragCursor::DropAllowed ? wxCURSOR_HAND
                                                                               : wxCURSOR_NO_ENTRY));
    return;
  }
  // Capture and handlers go before the drop is carried out, so whatever the drop sets off runs
  // with the mouse free and Following() false.
  Stop();
  m_tracker.OnLButtonUp(screen.x, screen.y, *this);
}

void DragFollower::OnLost(wxMouseCaptureLostEvent&) {
  m_tracker.OnCaptureLost();
  m_capturing = nullptr;
}

// Starts at the deepest window under the point and climbs, so a point over a pane's canvas finds
// the registered view window around it. The nearest registered window wins. viewX and viewY are
// written only when a view is found.
dbgwin::CViewBas* DragFollower::ViewFromPoint(int32_t x, int32_t y, int32_t& viewX, int32_t& viewY) {
  for (wxWindow* w = wxFindWindowAtPoint(wxPoint(x, y)); w != nullptr; w = w->GetParent()) {
    auto it = m_views.find(w);
    if (it == m_views.end()) continue;
    const wxPoint p = w->ScreenToClient(wxPoint(x, y));
    viewX = p.x;
    viewY = p.y;
    return it->second;
  }
  return nullptr;
}

// The map is keyed by window, so the view is searched for by value; from its window the climb ends
// at the nearest MDI child, which its client then activates. A view outside any MDI child is left
// where it is.
void DragFollower::BringToTop(dbgwin::CViewBas* view) {
  for (const auto& [window, v] : m_views) {
    if (v != view) continue;
    for (wxWindow* w = window; w != nullptr; w = w->GetParent()) {
      if (auto* child = dynamic_cast<gui::MdiChild*>(w)) {
        if (auto* client = dynamic_cast<gui::MdiClient*>(child->GetParent())) client->Activate(child);
        return;
      }
    }
  }
}

// --- the application services ---

WindowApp::WindowApp() : dbgwin::ExecutorWindowApp(TheSystemClipboard()), m_follower(Drag()) {}

void WindowApp::BeginDrag(const dbgwin::CDropData& item) {
  dbgwin::ExecutorWindowApp::BeginDrag(item);
  m_follower.Start();
}

// Works once: the first caller's window sets the shared metrics and its top-level parent becomes
// the drag frame. Start does nothing while no frame is set.
void WindowApp::MeasureOn(wxWindow* window) {
  if (m_bMeasured) return;
  m_bMeasured = true;
  m_metrics = MeasureFontMetrics(window);
  if (m_follower.Following()) return;
  if (wxWindow* top = wxGetTopLevelParent(window)) m_follower.SetFrame(top);
}

void RouteTabToView(wxWindow* window, dbgwin::CViewBas& view, std::function<bool()> aimedAtPane) {
  // The handler keeps a reference to the view, so the view must live as long as the window can
  // still receive keys. An empty aimedAtPane counts as not at the pane.
  window->Bind(wxEVT_CHAR_HOOK, [window, &view, aimedAtPane](wxKeyEvent& e) {
    if (e.GetKeyCode() != WXK_TAB || e.ControlDown() || e.AltDown()) {
      // Skipping matters: handlers bound later run first, so the clipboard hook bound in the
      // ViewWindow constructor sees a key only if this one passes it on.
      e.Skip();
      return;
    }
    // A Tab the pane sent on comes from the view window itself.
    const bool atPane = e.GetEventObject() != window && aimedAtPane && aimedAtPane();
    if (!view.PreTranslateChar(dbgwin::CViewBas::kTabChar, e.ShiftDown(), atPane)) e.Skip();
  });
}

void RouteEnterToForm(wxWindow* window, dbgwin::CViewBas& view) {
  window->Bind(wxEVT_CHAR_HOOK, [&view](wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    // The tests run left to right, so the view is asked only about a plain Enter; Shift+Enter is
    // passed on without reaching it.
    if ((key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || e.GetModifiers() != wxMOD_NONE ||
        !view.PreTranslateChar(dbgwin::CViewBas::kEnterChar, false, false))
      e.Skip();
  });
}

// --- a view with one pane ---

PaneView::PaneView(wxWindow* parent, WindowApp& app, dbgwin::CViewBas& view, dbgwin::CWndText& pane,
                   int templateId)
    : ViewWindow(parent), m_app(app), m_view(view), m_nTemplate(templateId) {
  // The colour is an index into the palette, held to 0..31: 40 gives entry 31 and -1 gives entry
  // 0.
  SetBackgroundColour(PanePalette()[std::clamp(view.m_nBackColour, 0, 31)]);
  m_canvas = new PaneCanvas(this, pane, WindowFont());
  m_app.MeasureOn(m_canvas);
  // MeasureOn measures only for the first window, whereas this replaces the shared metrics with
  // those of each new canvas.
  m_app.m_metrics = MeasureMetrics(*m_canvas);
  // Host and pane are set before Create, so the view already has both when its pane comes to life
  // on the canvas.
  m_view.SetHost(this);
  m_view.SetPane(&pane);
  pane.Create(m_canvas);
  Bind(wxEVT_SIZE, [this](wxSizeEvent&) { m_canvas->SetSize(GetClientSize()); });
  RouteTabToView(this, m_view, [this] { return FindFocus() == m_canvas; });
  m_app.Follower().AddView(this, &m_view);
}

PaneView::~PaneView() {
  // Unregistered first, so a drag can no longer find this view. The view is not owned here and may
  // outlive the window, so its host pointer is cleared too.
  m_app.Follower().RemoveView(this);
  m_view.SetHost(nullptr);
  // The canvas lets go of its model while the model still lives.
  DestroyChildren();
}

std::vector<dbgwin::ViewChild> PaneView::Children() { return {{m_canvas->GetId(), true, true}}; }

ViewWindow::ViewWindow(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
  // A text field takes the platform's cut, copy and paste keys before the
  // frame's keys do (Ctrl+letters are function keys there, Shift+Insert
  // the window's paste, which knows no form's field).
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    const ClipboardOp op = ClipboardKeyOf(e);
    // For any other key the focus stays null, both casts below give null, and the event is
    // skipped.
    wxWindow* focus = op == ClipboardOp::kNone ? nullptr : FindFocus();
    if (auto* combo = dynamic_cast<ComboAdapter*>(focus); combo != nullptr && combo->ClipboardKey(e)) return;
    auto* entry = dynamic_cast<wxTextEntry*>(focus);
    // A combo that declined the key in ClipboardKey is not handled as a plain text entry either;
    // the key goes on to the next handler.
    if (entry == nullptr || dynamic_cast<ComboAdapter*>(focus) != nullptr) return e.Skip();
    if (op == ClipboardOp::kCopy) entry->Copy();
    if (op == ClipboardOp::kCut) entry->Cut();
    if (op == ClipboardOp::kPaste) entry->Paste();
  });
}

// Climbs from the focused window to the one directly below this window, so focus deep inside a
// compound control reports that control's id. The result is -1 when the focus is elsewhere or on
// this window itself.
int ViewWindow::FocusedChild() {
  for (wxWindow* w = FindFocus(); w != nullptr; w = w->GetParent()) {
    if (w->GetParent() == this) return w->GetId();
  }
  return -1;
}

void ViewWindow::FocusChild(int id) {
  if (wxWindow* w = FindWindow(id)) w->SetFocus();
}

bool PaneView::PaneRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
  const wxRect r = m_canvas->GetRect();
  x = r.x, y = r.y, width = r.width, height = r.height;
  return true;
}

void ViewWindow::ScreenToView(int32_t& x, int32_t& y) {
  const wxPoint p = ScreenToClient(wxPoint(x, y));
  x = p.x, y = p.y;
}

namespace {
MenuSource& TheMenuSource() {
  // Built at first use, so SetMenuSource works whatever the order of static initialisation.
  static MenuSource source;
  return source;
}
}  // namespace

void SetMenuSource(MenuSource source) { TheMenuSource() = std::move(source); }

void ViewWindow::PopupMenu(int menuId, int32_t screenX, int32_t screenY) {
  if (!TheMenuSource()) return;
  // The menu is owned here and freed on return; the toolkit's PopupMenu comes back only once the
  // menu is dismissed.
  std::unique_ptr<wxMenu> menu(TheMenuSource()(menuId));
  if (!menu) return;
  // Shown on this window, so the chosen item's command goes up through the
  // frame to the main frame's command handling.
  wxWindow::PopupMenu(menu.get(), ScreenToClient(wxPoint(screenX, screenY)));
}

wxTextEntry* ViewWindow::FocusedTextEntry() {
  for (wxWindow* w = FindFocus(); w != nullptr && w != this; w = w->GetParent()) {
    if (auto* entry = dynamic_cast<wxTextEntry*>(w)) return entry;
  }
  return nullptr;
}

bool ViewWindow::CanSelectAll() { return FocusedTextEntry() != nullptr; }

void ViewWindow::SelectAll() {
  if (wxTextEntry* entry = FocusedTextEntry()) entry->SelectAll();
}

// --- the USER window ---

UserWindow::UserWindow(wxWindow* parent, WindowApp& app, CConsole& console)
    : ViewWindow(parent), m_app(app) {
  SetBackgroundColour(PanePalette()[dbgwin::kViewBackground]);
  m_app.MeasureOn(this);
  // The view comes before the two controls, which are built on its output and command line models.
  m_view = std::make_unique<dbgwin::CViewUsr>(m_app, m_app.Clipboard(), console);
  m_view->SetHost(this);
  m_output = new RichOutput(this, m_view->Output(), WindowFont(), dbgwin::CViewUsr::kOutputId);
  m_command = new ComboAdapter(this, m_view->CommandLine(), &m_app.Clipboard(),
                               dbgwin::CViewUsr::kCommandLineId);
  m_command->SetFont(WindowFont());
  gui::KeepKeyboardInComboField(m_command);
  Bind(wxEVT_SIZE, [this](wxSizeEvent&) { Place(); });
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    // The paint DC must be made even though nothing is drawn with it: on Windows it validates the
    // area, and without it paint events would keep coming.
    wxPaintDC dc(this);
    m_view->OnPaint();
  });
  // The children cover the window, so the first paint may never come here.
  CallAfter([this] { m_view->OnPaint(); });
  RouteTabToView(this, *m_view, [] { return false; });
  // A right click anywhere in the window opens the view's menu in place of
  // the text fields' own.
  Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) {
    // A menu asked for from the keyboard carries no position, so the pointer's is used.
    const wxPoint p = e.GetPosition() == wxDefaultPosition ? wxGetMousePosition() : e.GetPosition();
    SyncEditState();
    m_view->OnContextMenu(p.x, p.y);
  });
  // Copy and paste of the window act on the command line first.
  m_output->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    if (e.GetModifiers() == wxMOD_CONTROL && e.GetKeyCode() == 'C') {
      // The view copies from its model, so the control's selection is brought there first. The
      // event is not skipped, which keeps the control's own copy from running as well.
      m_output->SyncSelection();
      m_view->Copy();
      return;
    }
    e.Skip();
  });
  // A file dropped from outside is loaded.
  m_output->SetDropTarget(MakeFileDrop([this](const std::vector<std::string>& paths) { m_view->DropFiles(paths); }));
  m_app.Follower().AddView(this, m_view.get());
}

UserWindow::~UserWindow() {
  m_app.Follower().RemoveView(this);
  // The controls refer to models inside m_view, so they must be gone before the view is reset.
  DestroyChildren();
  m_view->OnDestroyWindow();
  m_view.reset();
}

// The model gives the horizontal layout, but the command line's height is the control's own best
// height, set against the bottom edge. With a client height of 400, a best height of 24 and cells
// of 16, it sits at 376 and 376 / 16 = 23 lines are visible. A window shorter than the command
// line gives position 0 and 0 lines.
void UserWindow::Place() {
  const wxSize size = GetClientSize();
  m_view->OnSize(size.x, size.y);
  const dbgwin::Rect out = m_view->OutputRect();
  const dbgwin::Rect cmd = m_view->CommandLineRect();
  m_output->SetSize(out.x, out.y, out.width, out.height);
  const int header = m_command->GetBestSize().y;
  m_command->SetSize(cmd.x, std::max(size.y - header, 0), cmd.width, header);
  m_view->Output().m_nVisibleLines = std::max(size.y - header, 0) / std::max(m_app.Metrics().cellHeight, 1);
}

void UserWindow::SelectAll() {
  // The output is itself a text entry, so it is excluded here and handled by the other branch
  // along with the case of no focused field.
  if (wxTextEntry* entry = FocusedTextEntry(); entry != nullptr && entry != m_output) {
    entry->SelectAll();
  } else {
    m_output->SelectAll();
  }
  SyncEditState();
}

void UserWindow::SyncEditState() {
  m_output->SyncSelection();
  m_command->SyncSelection();
}

void UserWindow::SetFocus() { m_view->OnSetFocus(); }

std::vector<dbgwin::ViewChild> UserWindow::Children() {
  return {{dbgwin::CViewUsr::kCommandLineId, true, false}, {dbgwin::CViewUsr::kOutputId, true, false}};
}

}  // namespace dbgwin_wx
