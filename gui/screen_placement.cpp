#include "gui/screen_placement.h"

#include <wx/display.h>
#include <wx/settings.h>

#include <algorithm>

namespace gui {

Rect RestoredFrameRect(const FrameEdges& normal, Size minimum) {
  wxRect all;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) all.Union(wxDisplay(i).GetGeometry());
  if (all.IsEmpty()) all = wxRect(0, 0, 1024, 768);
  const Size icon{std::max(16, wxSystemSettings::GetMetric(wxSYS_ICON_X)),
                  std::max(16, wxSystemSettings::GetMetric(wxSYS_ICON_Y))};
  return FrameRectOf(ClampToScreen(normal, Rect{all.x, all.y, all.width, all.height}, icon), minimum);
}

}  // namespace gui
