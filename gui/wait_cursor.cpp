#include "gui/wait_cursor.h"

#include <wx/toplevel.h>
#include <wx/utils.h>

#include <gtk/gtk.h>
// After the toolkit's headers: the display's names clash with some of them.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

#include <vector>

namespace gui {

namespace {

struct WaitState {
  int depth = 0;
  // Away from an X display: the toolkit's own busy cursor.
  bool toolkit = false;
  // The windows given the watch, held until it is taken off them.
  std::vector<GdkWindow*> covered;
};

WaitState& State() {
  static WaitState state;
  return state;
}

// The pointer the toolkit sets its shapes for, and whether it does so
// through the input extension (a shape given there hides the window's own).
struct Pointer {
  int id = -1;
  bool extension = false;
};

Pointer PointerOf(GdkDisplay* display) {
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* device = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (device == nullptr) return {};
  return {gdk_x11_device_get_id(device), GDK_IS_X11_DEVICE_XI2(device) != FALSE};
}

void PutShape(Display* x, const Pointer& pointer, Window window, Cursor shape) {
  if (pointer.extension) {
    if (shape != None) XIDefineCursor(x, pointer.id, window, shape);
    else XIUndefineCursor(x, pointer.id, window);
  } else {
    XDefineCursor(x, window, shape);
  }
}

}  // namespace

void BeginWaitCursor() {
  WaitState& state = State();
  if (state.depth++ > 0) return;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
    state.toolkit = true;
    wxBeginBusyCursor();
    return;
  }
  // Made once: the display lives as long as the program.
  static GdkCursor* watch = gdk_cursor_new_for_display(display, GDK_WATCH);
  if (watch == nullptr) return;
  const Pointer pointer = PointerOf(display);
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  for (wxWindow* top : wxTopLevelWindows) {
    GtkWidget* widget = top->IsShown() ? top->GetHandle() : nullptr;
    GdkWindow* window = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    if (window == nullptr || !gdk_window_has_native(window)) continue;
    PutShape(x, pointer, GDK_WINDOW_XID(window), gdk_x11_cursor_get_xcursor(watch));
    state.covered.push_back(GDK_WINDOW(g_object_ref(window)));
  }
  // The command keeps the loop busy: the shape goes out now.
  gdk_display_flush(display);
}

void EndWaitCursor() {
  WaitState& state = State();
  if (state.depth == 0 || --state.depth > 0) return;
  if (state.toolkit) {
    state.toolkit = false;
    if (wxIsBusy()) wxEndBusyCursor();
    return;
  }
  GdkDisplay* display = gdk_display_get_default();
  const Pointer pointer = display != nullptr ? PointerOf(display) : Pointer{};
  for (GdkWindow* window : state.covered) {
    if (display != nullptr && !gdk_window_is_destroyed(window)) {
      PutShape(GDK_DISPLAY_XDISPLAY(display), pointer, GDK_WINDOW_XID(window), None);
      // The toolkit sets the shape of the place under the pointer again
      // when the window's own is given anew; a window the pointer is not in
      // gets its shape when the pointer enters it.
      GdkCursor* own = gdk_window_get_cursor(window);
      if (own != nullptr) g_object_ref(own);
      gdk_window_set_cursor(window, own);
      if (own != nullptr) g_object_unref(own);
    }
    g_object_unref(window);
  }
  state.covered.clear();
  if (display != nullptr) gdk_display_flush(display);
}

}  // namespace gui
