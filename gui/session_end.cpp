#include "gui/session_end.h"

#include <glib-unix.h>
#include <wx/app.h>

#include <csignal>

namespace gui {

namespace {

std::function<void()>& Callback() {
  static std::function<void()> callback;
  return callback;
}

gboolean OnSignal(gpointer) {
  if (Callback()) Callback()();
  // The signal came on a source of the loop's own, not as a toolkit event:
  // the toolkit's idle work (windows destroyed, and the program's end once
  // the last one has gone) is asked for here.
  wxWakeUpIdle();
  // The source stays: a second signal while the close runs is heard again.
  return G_SOURCE_CONTINUE;
}

}  // namespace

void WatchSessionEnd(std::function<void()> ending) {
  static bool installed = false;
  Callback() = std::move(ending);
  if (installed) return;
  g_unix_signal_add(SIGTERM, OnSignal, nullptr);
  g_unix_signal_add(SIGHUP, OnSignal, nullptr);
  installed = true;
}

}  // namespace gui
