// Loaded into a GTK program with LD_PRELOAD by the on-screen benchmarks:
// writes every region the toolkit hands its widgets to paint (the expose
// of each display window, in screen coordinates, before the widgets draw
// it) to the file named by QENTRA_PAINT_LOG, a line a rectangle:
// "<CLOCK_MONOTONIC ns> <x> <y> <width> <height>". The X server's damage
// reports one box around a whole paint, however little of it the widgets
// drew; this is what they were asked to draw. Test code only.
#include <dlfcn.h>
#include <fcntl.h>
#include <gdk/gdk.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

GdkEventFunc g_handler = nullptr;
gpointer g_handlerData = nullptr;
int g_fd = -1;

// The window's place on the screen from the positions the toolkit holds
// (no round trip to the server, so the program's timing stays its own).
void ScreenOrigin(GdkWindow* window, int* x, int* y) {
  *x = 0;
  *y = 0;
  for (GdkWindow* w = window; w != nullptr && gdk_window_get_window_type(w) != GDK_WINDOW_ROOT;
       w = gdk_window_get_parent(w)) {
    int wx = 0, wy = 0;
    gdk_window_get_position(w, &wx, &wy);
    *x += wx;
    *y += wy;
  }
}

void LogThenHandle(GdkEvent* event, gpointer) {
  // The toolkit paints a display window's widgets from the expose of that
  // window; those of the windows inside it repeat parts of the same region.
  if (event->type == GDK_EXPOSE && g_fd >= 0 && event->expose.region != nullptr &&
      gdk_window_has_native(event->expose.window)) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    int ox = 0, oy = 0;
    ScreenOrigin(event->expose.window, &ox, &oy);
    const int n = cairo_region_num_rectangles(event->expose.region);
    for (int i = 0; i < n; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(event->expose.region, i, &r);
      char line[128];
      const int len = std::snprintf(line, sizeof line, "%lld %d %d %d %d\n", ns, ox + r.x, oy + r.y, r.width, r.height);
      if (len > 0 && write(g_fd, line, static_cast<size_t>(len)) < 0) break;
    }
  }
  if (g_handler != nullptr) g_handler(event, g_handlerData);
}

}  // namespace

// The toolkit sets its event handler once at start; ours goes in front of it.
extern "C" void gdk_event_handler_set(GdkEventFunc func, gpointer data, GDestroyNotify notify) {
  using Set = void (*)(GdkEventFunc, gpointer, GDestroyNotify);
  static const Set real = reinterpret_cast<Set>(dlsym(RTLD_NEXT, "gdk_event_handler_set"));
  if (real == nullptr) return;
  if (g_fd < 0) {
    if (const char* path = std::getenv("QENTRA_PAINT_LOG")) {
      g_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
  }
  g_handler = func;
  g_handlerData = data;
  // The toolkit's handler data lives as long as the program; its notify,
  // if any, is never called (the handler is never replaced again).
  (void)notify;
  real(&LogThenHandle, nullptr, nullptr);
}
