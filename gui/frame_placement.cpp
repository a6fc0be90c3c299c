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

}  // namespace gui
