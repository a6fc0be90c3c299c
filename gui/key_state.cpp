/*
 * Answers Caps Lock and Num Lock queries from the GTK keymap of the default display, and passes
 * that keymap's state-changed signal on to one stored callback.
 */
#include "gui/key_state.h"

#include <gtk/gtk.h>

namespace gui {

namespace {

std::function<void()>& Callback() {
  static std::function<void()> callback;
  return callback;
}

void OnStateChanged(GdkKeymap*, gpointer) {
  if (Callback()) Callback()();
}

GdkKeymap* Keymap() {
  GdkDisplay* display = gdk_display_get_default();
  return display != nullptr ? gdk_keymap_get_for_display(display) : nullptr;
}

}  // namespace

bool CapsLockOn() {
  GdkKeymap* keymap = Keymap();
  return keymap != nullptr && gdk_keymap_get_caps_lock_state(keymap);
}

bool NumLockOn() {
  GdkKeymap* keymap = Keymap();
  return keymap != nullptr && gdk_keymap_get_num_lock_state(keymap);
}

void WatchLockKeys(std::function<void()> changed) {
  static bool connected = false;
  Callback() = std::move(changed);
  // One connection serves later calls, which only swap the callback. Without a display connected
  // stays false, so the next call tries again.
  if (connected) return;
  GdkKeymap* keymap = Keymap();
  if (keymap == nullptr) return;
  g_signal_connect(keymap, "state-changed", G_CALLBACK(OnStateChanged), nullptr);
  connected = true;
}

}  // namespace gui
