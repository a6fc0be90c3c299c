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

Rect RestoredRect(const FrameEdges& edges, const Rect& v, const Rect& a, Size icon, Size minimum) {
  Rect r = FrameRectOf(ClampToScreen(edges, v, icon), minimum);
  const Rect stored = FrameRectOf(edges, minimum);
  if (stored.w > a.w) {
    r.w = std::max(a.w, minimum.w);
    r.x = a.x;
  }
  if (stored.h > a.h) {
    r.h = std::max(a.h, minimum.h);
    r.y = a.y;
  }
  return r;
}

Rect FitInWorkArea(Rect r, const Rect& a, Size minimum) {
  r.w = std::max(std::min(r.w, a.w), minimum.w);
  r.h = std::max(std::min(r.h, a.h), minimum.h);
  // The top left corner wins where the frame is still larger than the area.
  r.x = std::max(std::min(r.x, a.Right() - r.w), a.x);
  r.y = std::max(std::min(r.y, a.Bottom() - r.h), a.y);
  return r;
}

namespace {

int64_t Overlap(const Rect& a, const Rect& b) {
  const int w = std::min(a.Right(), b.Right()) - std::max(a.x, b.x);
  const int h = std::min(a.Bottom(), b.Bottom()) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? int64_t{w} * h : 0;
}

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.Right() <= outer.Right() &&
         inner.Bottom() <= outer.Bottom();
}

}  // namespace

Rect DefaultFramePlace(Size size, const Rect& a, const std::vector<Rect>& others) {
  // The cascade's step: about a title bar, so each frame's title stays in
  // sight below the next.
  constexpr int kCascadeStep = 30;
  const Rect fitted = FitInWorkArea({a.x, a.y, size.w, size.h}, a, {1, 1});
  std::vector<int> xs{a.x, a.Right() - fitted.w}, ys{a.y, a.Bottom() - fitted.h};
  for (const Rect& o : others) {
    xs.insert(xs.end(), {o.Right(), o.x - fitted.w, o.x + kCascadeStep, o.x});
    ys.insert(ys.end(), {o.Bottom(), o.y - fitted.h, o.y + kCascadeStep, o.y});
  }
  Rect best = fitted;
  int64_t best_cost = -1;
  for (int y : ys) {
    for (int x : xs) {
      const Rect r = FitInWorkArea({x, y, fitted.w, fitted.h}, a, {1, 1});
      // Covering a frame wholly, or hiding inside one, counts as covering
      // the whole screen: taken only where every other spot does as much.
      int64_t cost = 0;
      for (const Rect& o : others) {
        cost += Overlap(r, o);
        if (Inside(o, r) || Inside(r, o)) cost += int64_t{a.w} * a.h;
      }
      const bool nearer = r.y < best.y || (r.y == best.y && r.x < best.x);
      if (best_cost < 0 || cost < best_cost || (cost == best_cost && nearer)) {
        best = r;
        best_cost = cost;
      }
    }
  }
  return best;
}

}  // namespace gui
