#include "gui/toolkit_start.h"

#include <pango/pangocairo.h>

#include <cstdlib>

namespace gui {

void PrepareToolkitStart() {
  setenv("GDK_GL", "disable", 0);
  // The text layout library reads the font configuration in a thread of its
  // own once its font map exists, and the first text measured waits for it.
  // Made now, that reading runs while the toolkit, the target and the
  // windows are made.
  pango_cairo_font_map_get_default();
}

}  // namespace gui
