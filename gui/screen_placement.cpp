/*
 * Reads the monitors through the toolkit and the other programs' windows through X11, and feeds
 * both to the placement functions that do the arithmetic. CurrentScreens keeps nothing between
 * calls, so each placement asks for the screens anew. FirstFramePlace is the one path that also
 * lists other frames; away from an X11 display that list is empty. MoveShownFrame acts on an
 * existing frame and goes to GTK directly when it can.
 */
#include "gui/screen_placement.h"

#include <gtk/gtk.h>
#include <unistd.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/toplevel.h>
// After the toolkit's headers: Xlib's macros would change theirs.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <vector>

namespace gui {

Screens CurrentScreens() {
  wxRect all;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) all.Union(wxDisplay(i).GetGeometry());
  // With no monitor reported, a 1024 by 768 screen is assumed, so neither rectangle returned is
  // empty.
  if (all.IsEmpty()) all = wxRect(0, 0, 1024, 768);
  wxRect work = wxDisplay::GetCount() > 0 ? wxDisplay(0u).GetClientArea() : wxRect();
  if (work.IsEmpty()) work = all;
  return {Rect{all.x, all.y, all.width, all.height}, Rect{work.x, work.y, work.width, work.height},
          Size{std::max(16, wxSystemSettings::GetMetric(wxSYS_ICON_X)),
               std::max(16, wxSystemSettings::GetMetric(wxSYS_ICON_Y))}};
}

Rect RestoredFrameRect(const FrameEdges& normal, Size minimum) {
  const Screens screens = CurrentScreens();
  return RestoredRect(normal, screens.virtual_screen, screens.work_area, screens.icon, minimum);
}

Rect WholeOnWorkArea(const FrameEdges& normal, Size minimum) {
  return FitInWorkArea(FrameRectOf(normal, minimum), CurrentScreens().work_area, minimum);
}

Rect FirstFrameRect(Rect wanted, Size minimum) {
  return FitInWorkArea(wanted, CurrentScreens().work_area, minimum);
}

namespace {

// The values of a list property of `window` (32-bit items), empty without it.
std::vector<unsigned long> ListProperty(Display* display, Window window, const char* name, Atom type) {
  std::vector<unsigned long> out;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, type, &actual,
                         &format, &count, &after, &data) == Success &&
      data != nullptr && format == 32) {
    // Xlib hands over format 32 items as C longs, 8 bytes each on 64-bit Linux, so they are read
    // as unsigned long and not as 32-bit integers.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    out.assign(items, items + count);
  }
  if (data != nullptr) XFree(data);
  return out;
}

// The outer rectangles of the frames other programs show, as the window
// manager lists its managed windows; none without a window manager.
std::vector<Rect> OtherFramesOnScreen() {
  std::vector<Rect> frames;
  GdkDisplay* gdk = gdk_display_get_default();
  if (gdk == nullptr || !GDK_IS_X11_DISPLAY(gdk)) return frames;
  Display* display = GDK_DISPLAY_XDISPLAY(gdk);
  const Window root = DefaultRootWindow(display);
  const Atom normal = XInternAtom(display, "_NET_WM_WINDOW_TYPE_NORMAL", False);
  const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  // A listed window can close before it is queried; the X error that follows is trapped, where an
  // untrapped one would end the program.
  gdk_x11_display_error_trap_push(gdk);
  for (unsigned long window : ListProperty(display, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW)) {
    const std::vector<unsigned long> pid = ListProperty(display, window, "_NET_WM_PID", XA_CARDINAL);
    if (!pid.empty() && pid[0] == static_cast<unsigned long>(::getpid())) continue;
    const std::vector<unsigned long> types = ListProperty(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
    if (!types.empty() && types[0] != normal && types[0] != dialog) continue;
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable) continue;
    // The attributes' x and y are relative to the parent, often the window manager's own frame, so
    // the position is taken against the root window.
    int x = 0, y = 0;
    Window child = None;
    if (!XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child)) continue;
    // The decorations the window manager draws around it: left, right, top, bottom.
    std::vector<unsigned long> edges = ListProperty(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    // Missing extents count as 0. A 600 by 400 client at (104, 130) with edges 4, 4, 30, 4 gives a
    // frame at (100, 100) of 608 by 434.
    edges.resize(4, 0);
    frames.push_back({x - static_cast<int>(edges[0]), y - static_cast<int>(edges[2]),
                      a.width + static_cast<int>(edges[0] + edges[1]), a.height + static_cast<int>(edges[2] + edges[3])});
  }
  gdk_x11_display_error_trap_pop_ignored(gdk);
  return frames;
}

}  // namespace

Rect FirstFramePlace(Size wanted, Size minimum) {
  const Rect work = CurrentScreens().work_area;
  // Only the fitted size is used; the position comes from DefaultFramePlace.
  const Rect fitted = FitInWorkArea({work.x, work.y, wanted.w, wanted.h}, work, minimum);
  return DefaultFramePlace({fitted.w, fitted.h}, work, OtherFramesOnScreen());
}

void MoveShownFrame(wxTopLevelWindow& frame, int x, int y) {
  if (GtkWidget* widget = frame.GetHandle(); widget && GTK_IS_WINDOW(widget)) {
    gtk_window_move(GTK_WINDOW(widget), x, y);
  } else {
    frame.Move(x, y);
  }
}

}  // namespace gui
