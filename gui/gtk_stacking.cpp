#include "gui/gtk_stacking.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <wx/combobox.h>
#include <wx/event.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "gui/screen_placement.h"

// After the toolkit's headers: Xlib's macros would change theirs.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace gui {

namespace {

struct Collected {
  std::vector<GtkWidget*> children;
};

void Collect(GtkWidget* child, gpointer data) {
  static_cast<Collected*>(data)->children.push_back(child);
}

gboolean DrawInStackingOrder(GtkWidget* widget, cairo_t* cr, gpointer) {
  Collected collected;
  gtk_container_forall(GTK_CONTAINER(widget), &Collect, &collected);
  GdkWindow* parent = gtk_widget_get_window(widget);
  // GDK lists a window's children topmost first.
  GList* stacking = parent != nullptr ? gdk_window_peek_children(parent) : nullptr;
  auto depth = [&](GtkWidget* child) {
    GdkWindow* w = gtk_widget_get_window(child);
    int index = 0;
    for (GList* it = stacking; it != nullptr; it = it->next, ++index) {
      if (it->data == w) return index;
    }
    return -1;  // no window of its own: drawn first
  };
  std::vector<std::pair<int, GtkWidget*>> order;
  for (GtkWidget* child : collected.children) order.emplace_back(depth(child), child);
  // Deepest first, so the topmost is drawn last.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    const int da = a.first < 0 ? 1 << 30 : a.first;
    const int db = b.first < 0 ? 1 << 30 : b.first;
    return da > db;
  });
  for (const auto& [d, child] : order) {
    gtk_container_propagate_draw(GTK_CONTAINER(widget), child, cr);
  }
  // The container's own pass, in creation order, is skipped.
  return TRUE;
}

}  // namespace

void InstallStackingDrawOrder(wxWindow* container) {
  GtkWidget* widget = container->GetHandle();
  if (widget == nullptr || !GTK_IS_CONTAINER(widget)) return;
  g_signal_connect(widget, "draw", G_CALLBACK(&DrawInStackingOrder), nullptr);
}

bool TakePendingKeyPress() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return false;
  // Taking the toolkit's events reads the display connection and turns what
  // it holds into key presses, whatever the server delivers them as (core
  // events or input-extension device events). The first key press goes;
  // everything else is put back in its order.
  std::vector<GdkEvent*> others;
  bool key = false;
  while (GdkEvent* event = gdk_display_get_event(display)) {
    if (!key && event->type == GDK_KEY_PRESS) {
      key = true;
      gdk_event_free(event);
      continue;
    }
    others.push_back(event);
  }
  for (GdkEvent* event : others) {
    gdk_display_put_event(display, event);  // a copy goes back
    gdk_event_free(event);
  }
  return key;
}

}  // namespace gui

namespace gui {

void DisableMenuBarKey() {
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_object_set(settings, "gtk-menu-bar-accel", "", nullptr);
  }
}

void PageOnTroughPress() {
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_object_set(settings, "gtk-primary-button-warps-slider", FALSE, nullptr);
  }
}

namespace {

GtkWidget* FindMenuShell(GtkWidget* widget) {
  if (widget == nullptr) return nullptr;
  if (GTK_IS_MENU_SHELL(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  Collected collected;
  gtk_container_forall(GTK_CONTAINER(widget), &Collect, &collected);
  for (GtkWidget* child : collected.children) {
    if (GtkWidget* shell = FindMenuShell(child)) return shell;
  }
  return nullptr;
}

}  // namespace

bool TakeMenuBarKey(wxWindow* bar, const wxKeyEvent& event) {
  GtkWidget* shell = FindMenuShell(bar != nullptr ? bar->GetHandle() : nullptr);
  if (shell == nullptr) return false;
  // The raw flags are the key's hardware code on this toolkit: the state
  // comes from the event's modifiers.
  unsigned modifiers = 0;
  if (event.ShiftDown()) modifiers |= GDK_SHIFT_MASK;
  if (event.RawControlDown()) modifiers |= GDK_CONTROL_MASK;
  if (event.AltDown()) modifiers |= GDK_MOD1_MASK;
  return gtk_bindings_activate(G_OBJECT(shell), event.GetRawKeyCode(), static_cast<GdkModifierType>(modifiers)) !=
         FALSE;
}

namespace {

void BindTakeKeyboard(wxWindow* w, wxTopLevelWindow* window) {
  w->Bind(wxEVT_LEFT_DOWN, [window](wxMouseEvent& e) {
    e.Skip();
    GtkWidget* widget = window->GetHandle();
    if (widget == nullptr || !GTK_IS_WINDOW(widget) || gtk_window_get_accept_focus(GTK_WINDOW(widget))) return;
    gtk_window_set_accept_focus(GTK_WINDOW(widget), TRUE);
    gtk_window_present(GTK_WINDOW(widget));
  });
  for (wxWindow* child : w->GetChildren()) BindTakeKeyboard(child, window);
}

bool OnScreen(GtkWidget* widget);

// A box waiting for its owner to be mapped.
struct PendingShow {
  wxWeakRef<wxTopLevelWindow> window;
  gulong handler = 0;
};

void DeletePendingShow(gpointer data, GClosure*) { delete static_cast<PendingShow*>(data); }

gboolean ShowOverMappedOwner(GtkWidget* owner, GdkEvent*, gpointer data) {
  auto* pending = static_cast<PendingShow*>(data);
  wxWeakRef<wxTopLevelWindow> window = pending->window;
  g_signal_handler_disconnect(owner, pending->handler);  // deletes `pending`
  // After the owner's own map has been handled, so the window manager
  // stacks the box over a frame that is there.
  if (window) window->CallAfter([window] {
    if (window) window->ShowWithoutActivating();
  });
  return FALSE;
}

// Takes WM_TAKE_FOCUS out of the window's protocols: a window manager that
// activates a new window asks it to take the focus by that message, and the
// toolkit would answer it once the window accepts the focus again, a moment
// after it is mapped. Without it the manager sets the focus itself, when the
// window accepts it at that time.
void DropTakeFocusProtocol(GtkWidget* widget) {
  gtk_widget_realize(widget);
  GdkWindow* window = gtk_widget_get_window(widget);
  if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return;
  Display* display = GDK_WINDOW_XDISPLAY(window);
  const Window id = GDK_WINDOW_XID(window);
  Atom* protocols = nullptr;
  int count = 0;
  if (XGetWMProtocols(display, id, &protocols, &count) == 0) return;
  const Atom take = XInternAtom(display, "WM_TAKE_FOCUS", False);
  std::vector<Atom> kept;
  for (int i = 0; i < count; ++i)
    if (protocols[i] != take) kept.push_back(protocols[i]);
  XFree(protocols);
  XSetWMProtocols(display, id, kept.data(), static_cast<int>(kept.size()));
}

// Once the window manager has mapped the box without focusing it, the box
// takes the keyboard again as any window does when the user reaches it.
gboolean AcceptFocusOnceMapped(GtkWidget* widget, GdkEvent*, gpointer) {
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(&AcceptFocusOnceMapped), nullptr);
  if (GTK_IS_WINDOW(widget)) gtk_window_set_accept_focus(GTK_WINDOW(widget), TRUE);
  return FALSE;
}

}  // namespace

void ShowWithoutKeyboard(wxTopLevelWindow* window) {
  if (window == nullptr) return;
  GtkWidget* widget = window->GetHandle();
  if (widget != nullptr && GTK_IS_WINDOW(widget)) {
    // Refused while it is mapped, so that no window manager focuses it as it
    // comes; accepted after that, so that a click on its title or body, or
    // the window manager's own switching, gives it the keys.
    gtk_window_set_accept_focus(GTK_WINDOW(widget), FALSE);
    DropTakeFocusProtocol(widget);
    g_signal_connect(widget, "map-event", G_CALLBACK(AcceptFocusOnceMapped), nullptr);
  }
  BindTakeKeyboard(window, window);
  // Shown for an owner not on the screen yet (a frame still being made), the
  // box would be mapped first and the owner over it when it comes: it waits
  // for the owner.
  wxWindow* owner = window->GetParent() != nullptr ? wxGetTopLevelParent(window->GetParent()) : nullptr;
  GtkWidget* ownerWidget = owner != nullptr ? owner->GetHandle() : nullptr;
  if (ownerWidget != nullptr && !OnScreen(ownerWidget)) {
    auto* pending = new PendingShow{window, 0};
    pending->handler = g_signal_connect_data(ownerWidget, "map-event", G_CALLBACK(ShowOverMappedOwner), pending,
                                             DeletePendingShow, GConnectFlags(0));
    return;
  }
  window->ShowWithoutActivating();
}

void ScrollTextInTheComingFrame(wxWindow* text) {
  GtkWidget* scrolled = text != nullptr ? text->GetHandle() : nullptr;
  if (scrolled == nullptr || !GTK_IS_SCROLLED_WINDOW(scrolled)) return;
  GtkWidget* view = gtk_bin_get_child(GTK_BIN(scrolled));
  // The view measures new lines and makes a scroll it was asked for in an
  // idle turn after the coming frame has been drawn; when it is to be sized
  // again it does both while that frame is laid out.
  if (view != nullptr) gtk_widget_queue_resize(view);
}

namespace {

void NoFocusOnClick(GtkWidget* child, gpointer) {
  if (GTK_IS_BUTTON(child)) gtk_widget_set_focus_on_click(child, FALSE);
}

}  // namespace

void KeepKeyboardInComboField(wxWindow* combo) {
  GtkWidget* widget = combo != nullptr ? combo->GetHandle() : nullptr;
  if (widget == nullptr || !GTK_IS_COMBO_BOX(widget)) return;
  // The arrow is an internal child of the combo box.
  gtk_container_forall(GTK_CONTAINER(widget), NoFocusOnClick, nullptr);
  // The list hands the keyboard to the arrow as it closes: the field takes
  // it back once the toolkit is done with the closing.
  combo->Bind(wxEVT_COMBOBOX_CLOSEUP, [combo](wxCommandEvent& event) {
    event.Skip();
    combo->CallAfter([combo] {
      GtkWidget* field = gtk_bin_get_child(GTK_BIN(combo->GetHandle()));
      if (field != nullptr) gtk_widget_grab_focus(field);
    });
  });
}

void ScrollTextBy(wxWindow* text, int count, bool vertical) {
  GtkWidget* scrolled = text != nullptr ? text->GetHandle() : nullptr;
  if (scrolled == nullptr || !GTK_IS_SCROLLED_WINDOW(scrolled)) return;
  GtkAdjustment* adjustment = vertical ? gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled))
                                       : gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(scrolled));
  if (adjustment == nullptr) return;
  const int step = vertical ? text->GetCharHeight() : text->GetCharWidth();
  // The adjustment keeps the value within the text.
  gtk_adjustment_set_value(adjustment, gtk_adjustment_get_value(adjustment) + double(count) * step);
}

namespace {

using PressCall = std::function<void()>;

void RunPressCall(GtkGestureMultiPress*, gint, gdouble, gdouble, gpointer call) {
  (*static_cast<PressCall*>(call))();
}

void DeletePressCall(gpointer call, GClosure*) { delete static_cast<PressCall*>(call); }

}  // namespace

void OnEveryPressInside(wxWindow* window, std::function<void()> pressed) {
  GtkWidget* widget = window != nullptr ? window->GetHandle() : nullptr;
  if (widget == nullptr) return;
  // A gesture of the capture phase sees the press on its way down to the
  // widget under the pointer; it claims nothing, so that widget still gets it.
  GtkGesture* gesture = gtk_gesture_multi_press_new(widget);
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(gesture), 0);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(gesture), GTK_PHASE_CAPTURE);
  g_signal_connect_data(gesture, "pressed", G_CALLBACK(RunPressCall), new PressCall(std::move(pressed)),
                        DeletePressCall, GConnectFlags(0));
  // The gesture lives as long as the widget.
  g_object_set_data_full(G_OBJECT(widget), "qentra-every-press", gesture, g_object_unref);
}

}  // namespace gui

namespace gui {

namespace {

// Lets the toolkit work until `done` holds, five seconds at most.
template <typename Done>
void RunToolkitUntil(Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < end) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(5000);
  }
}

}  // namespace

void WaitUntilMapped(wxWindow* window) {
  wxWindow* top = window != nullptr ? wxGetTopLevelParent(window) : nullptr;
  if (top == nullptr || !top->IsShown() || top->GetHandle() == nullptr) return;
  GtkWidget* widget = top->GetHandle();
  RunToolkitUntil([widget] {
    GdkWindow* w = gtk_widget_get_window(widget);
    return w != nullptr && gtk_widget_get_mapped(widget) &&
           (gdk_window_get_state(w) & GDK_WINDOW_STATE_WITHDRAWN) == 0;
  });
}

namespace {

bool OnScreen(GtkWidget* widget) {
  GdkWindow* w = gtk_widget_get_window(widget);
  return w != nullptr && gtk_widget_get_mapped(widget) &&
         (gdk_window_get_state(w) & GDK_WINDOW_STATE_WITHDRAWN) == 0;
}

struct PendingMove {
  int x, y;
  gulong handler = 0;
};

gboolean MoveMapped(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* move = static_cast<PendingMove*>(data);
  gtk_window_move(GTK_WINDOW(widget), move->x, move->y);
  g_signal_handler_disconnect(widget, move->handler);
  return FALSE;
}

void DeletePendingMove(gpointer data, GClosure*) { delete static_cast<PendingMove*>(data); }

}  // namespace

bool TopLevelOnScreen(wxWindow* window) {
  wxWindow* top = window != nullptr ? wxGetTopLevelParent(window) : nullptr;
  GtkWidget* widget = top != nullptr ? top->GetHandle() : nullptr;
  return widget != nullptr && OnScreen(widget);
}

void ShowFrameLaidOut(wxTopLevelWindow& frame) {
  GtkWidget* widget = frame.GetHandle();
  if (widget != nullptr && GTK_IS_WINDOW(widget) && !gtk_widget_get_realized(widget)) {
    // Unshown, the window's size is the one it will ask the window manager
    // for; the widgets' own sizes are asked first, as the toolkit wants.
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    GtkRequisition least;
    gtk_widget_get_preferred_size(widget, &least, nullptr);
    GtkAllocation size{0, 0, std::max(width, least.width), std::max(height, least.height)};
    gtk_widget_size_allocate(widget, &size);
  }
  frame.Show();
}

wxSize LeastScrollingSize(wxWindow* window) {
  GtkWidget* widget = window != nullptr ? window->GetHandle() : nullptr;
  if (widget == nullptr) return wxSize(0, 0);
  GtkRequisition least;
  gtk_widget_get_preferred_size(widget, &least, nullptr);
  return wxSize(least.width, least.height);
}

void MoveOnceMapped(wxTopLevelWindow& frame, int x, int y) {
  GtkWidget* widget = frame.GetHandle();
  if (widget == nullptr || !GTK_IS_WINDOW(widget)) {
    frame.Move(x, y);
    return;
  }
  if (OnScreen(widget)) {
    gtk_window_move(GTK_WINDOW(widget), x, y);
    return;
  }
  auto* move = new PendingMove{x, y};
  move->handler = g_signal_connect_data(widget, "map-event", G_CALLBACK(MoveMapped), move, DeletePendingMove,
                                        GConnectFlags(0));
}

void PlaceMappedFrame(wxTopLevelWindow& frame, Rect place) {
  WaitUntilMapped(&frame);
  MoveShownFrame(frame, place.x, place.y);
  const wxRect wanted(place.x, place.y, place.w, place.h);
  RunToolkitUntil([&] { return frame.GetRect() == wanted; });
}

}  // namespace gui

namespace gui {

int UnshiftedKeyCode(const wxKeyEvent& event) {
  GdkDisplay* display = gdk_display_get_default();
  GdkKeymap* keymap = display != nullptr ? gdk_keymap_get_for_display(display) : nullptr;
  guint keyval = 0;
  if (keymap == nullptr ||
      !gdk_keymap_translate_keyboard_state(keymap, event.GetRawKeyFlags(), GdkModifierType(0), 0, &keyval, nullptr,
                                           nullptr, nullptr)) {
    return event.GetKeyCode();
  }
  const guint32 c = gdk_keyval_to_unicode(gdk_keyval_to_upper(keyval));
  return c > 0x20 && c < 0x7F ? static_cast<int>(c) : event.GetKeyCode();
}

}  // namespace gui
