#include "gui/frame_placement.h"

#include <algorithm>

namespace gui {

FrameEdges ClampToScreen(FrameEdges e, const Rect& v, Size icon) {
  return platform::ClampToScreen(e, {{v.x, v.y, v.Right(), v.Bottom()}, icon.w, icon.h});
}

Rect FrameRectOf(const FrameEdges& e, Size minimum) {
  const int64_t w = int64_t{e.right} - e.left;
  const int64_t h = int64_t{e.bottom} - e.top;
  return {e.left, e.top, static_cast<int>(std::clamp<int64_t>(w, minimum.w, 1 << 16)),
          static_cast<int>(std::clamp<int64_t>(h, minimum.h, 1 << 16))};
}

Rect FitInWorkArea(Rect r, const Rect& a, Size minimum) {
  r.w = std::max(std::min(r.w, a.w), minimum.w);
  r.h = std::max(std::min(r.h, a.h), minimum.h);
  // The top left corner wins where the frame is still larger than the area.
  r.x = std::max(std::min(r.x, a.Right() - r.w), a.x);
  r.y = std::max(std::min(r.y, a.Bottom() - r.h), a.y);
  return r;
}

}  // namespace gui
