/*
 * Connects one handler to the clipboard's owner-change signal and passes each signal on to a
 * replaceable callback.
 */
#include "gui/clipboard_watch.h"

#include <gtk/gtk.h>

namespace gui {

namespace {

std::function<void()>& Callback() {
  static std::function<void()> callback;
  return callback;
}

void OnOwnerChange(GtkClipboard*, GdkEvent*, gpointer) {
  if (Callback()) Callback()();
}

}  // namespace

void WatchClipboardChanges(std::function<void()> changed) {
  static bool connected = false;
  Callback() = std::move(changed);
  // The callback is already replaced by now; connecting again would run it twice for one change.
  if (connected) return;
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (clipboard == nullptr) return;
  g_signal_connect(clipboard, "owner-change", G_CALLBACK(OnOwnerChange), nullptr);
  connected = true;
}

}  // namespace gui
