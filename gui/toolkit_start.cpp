#include "gui/toolkit_start.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>
#include <wx/cmdargs.h>
#include <wx/window.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/memory_exhaustion.h"

namespace gui {

void SayOutOfMemoryOnToolkitErrors() {
  // The libraries log their own fatal errors (a thread they could not make)
  // through the structured writer, often on a thread that blocks every
  // signal, so that the crash that follows reaches no handler: said here.
  // The toolkit sets no writer of its own unless asked to.
  g_log_set_writer_func(
      [](GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
        if ((level & (G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL)) != 0 && platform::NearTheMemoryLimit())
          platform::ExitOutOfMemory();
        return g_log_writer_default(level, fields, count, data);
      },
      nullptr, nullptr);
  g_log_set_handler(
      "GLib", static_cast<GLogLevelFlags>(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
      [](const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
        if (platform::NearTheMemoryLimit()) platform::ExitOutOfMemory();
        g_log_default_handler(domain, level, message, data);
      },
      nullptr);
}

void PrepareToolkitStart() {
  setenv("GDK_GL", "disable", 0);
  // The text layout library reads the font configuration in a thread of its
  // own once its font map exists, and the first text measured waits for it.
  // Made now, that reading runs while the toolkit, the target and the
  // windows are made.
  pango_cairo_font_map_get_default();
}

}  // namespace gui

namespace gui {

bool ShowPainted(wxWindow* window, int maxMs) {
  bool painted = false;
  // Bound last, so heard first; the window's own paint handler follows.
  auto note = [&painted](wxPaintEvent& event) {
    painted = true;
    event.Skip();
  };
  window->Bind(wxEVT_PAINT, note);
  window->Show();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
  while (!painted && std::chrono::steady_clock::now() < until) {
    // Nothing to do yet: the server has not answered; wait a moment for it.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  window->Unbind(wxEVT_PAINT, note);
  // What was drawn reaches the screen before the caller blocks.
  gdk_display_flush(gdk_display_get_default());
  return painted;
}

}  // namespace gui

namespace gui {

void LeaveF10ToTheProgram() {
  if (GtkSettings* settings = gtk_settings_get_default()) {
    // An accelerator that names no key: the menu bar opens by its mnemonics
    // and a click alone.
    g_object_set(settings, "gtk-menu-bar-accel", "", nullptr);
  }
}

}  // namespace gui

namespace gui {

int CaretBlinkPeriodMs() {
  gboolean blink = TRUE;
  gint cycleMs = 1200;
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_object_get(settings, "gtk-cursor-blink", &blink, "gtk-cursor-blink-time", &cycleMs, nullptr);
  }
  if (!blink || cycleMs <= 0) return 0;
  // The desktop's time is one whole on-and-off cycle.
  return cycleMs / 2;
}

int CaretBlinkTimeoutMs() {
  gint seconds = 10;
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_object_get(settings, "gtk-cursor-blink-timeout", &seconds, nullptr);
  }
  // The desktop's largest number is its "blink for ever".
  if (seconds <= 0 || seconds >= G_MAXINT / 1000) return 0;
  return seconds * 1000;
}

}  // namespace gui

namespace gui {

namespace {

// Each argument the toolkit might not keep as given (any byte outside ASCII)
// is handed to it as a stand-in of plain letters, so that it neither drops
// nor re-encodes the argument and says nothing of it; an argument that
// looks like a stand-in is handed over as one too.
constexpr const char kStandIn[] = "qentra-argument-bytes:";

std::vector<std::string>& KeptBytes() {
  static std::vector<std::string> kept;
  return kept;
}
std::vector<std::string>& StandIns() {
  static std::vector<std::string> standIns;
  return standIns;
}

bool KeptAsGiven(const char* argument) {
  if (std::strncmp(argument, kStandIn, sizeof kStandIn - 1) == 0) return false;
  for (const char* c = argument; *c != '\0'; ++c) {
    if (static_cast<unsigned char>(*c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

void KeepArgumentBytes(int argc, char** argv) {
  KeptBytes().assign(argv, argv + argc);
  StandIns().assign(argc, std::string());
  for (int i = 1; i < argc; ++i) {
    if (KeptAsGiven(argv[i])) continue;
    StandIns()[i] = kStandIn + std::to_string(i);
    argv[i] = StandIns()[i].data();
  }
}

std::vector<std::string> ArgumentBytes(int argc, const wxCmdLineArgsArray& argv) {
  std::vector<std::string> out;
  for (int i = 1; i < argc; ++i) {
    const std::string given = argv[i].utf8_string();
    std::string bytes = given;
    for (size_t k = 1; k < StandIns().size(); ++k) {
      if (!StandIns()[k].empty() && StandIns()[k] == given) bytes = KeptBytes()[k];
    }
    out.push_back(std::move(bytes));
  }
  return out;
}

}  // namespace gui
