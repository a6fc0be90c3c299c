#include "gui/screen_placement.h"

#include <gtk/gtk.h>
#include <wx/display.h>
#include <wx/toplevel.h>
#include <wx/settings.h>

#include <algorithm>

namespace gui {

Screens CurrentScreens() {
  wxRect all;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) all.Union(wxDisplay(i).GetGeometry());
  if (all.IsEmpty()) all = wxRect(0, 0, 1024, 768);
  wxRect work = wxDisplay::GetCount() > 0 ? wxDisplay(0u).GetClientArea() : wxRect();
  if (work.IsEmpty()) work = all;
  return {Rect{all.x, all.y, all.width, all.height}, Rect{work.x, work.y, work.width, work.height},
          Size{std::max(16, wxSystemSettings::GetMetric(wxSYS_ICON_X)),
               std::max(16, wxSystemSettings::GetMetric(wxSYS_ICON_Y))}};
}

Rect RestoredFrameRect(const FrameEdges& normal, Size minimum) {
  const Screens screens = CurrentScreens();
  return FrameRectOf(ClampToScreen(normal, screens.virtual_screen, screens.icon), minimum);
}

Rect WholeOnWorkArea(const FrameEdges& normal, Size minimum) {
  return FitInWorkArea(FrameRectOf(normal, minimum), CurrentScreens().work_area, minimum);
}

Rect FirstFrameRect(Rect wanted, Size minimum) {
  return FitInWorkArea(wanted, CurrentScreens().work_area, minimum);
}

void MoveShownFrame(wxTopLevelWindow& frame, int x, int y) {
  if (GtkWidget* widget = frame.GetHandle(); widget && GTK_IS_WINDOW(widget)) {
    gtk_window_move(GTK_WINDOW(widget), x, y);
  } else {
    frame.Move(x, y);
  }
}

}  // namespace gui
