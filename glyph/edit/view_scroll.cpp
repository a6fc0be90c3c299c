/*
 * Keeps page, position and bar state of both axes consistent: a new window size or grid total has
 * Place derive them again, and moves are clamped in ScrollTo.
 */
#include "glyph/edit/view_scroll.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace glyph {

void ViewScroll::Resize(int window_w, int window_h, int vbar_w, int hbar_h) {
  window_w_ = window_w;
  window_h_ = window_h;
  vbar_w_ = std::max(vbar_w, 0);
  hbar_h_ = std::max(hbar_h, 0);
  Place();
}

void ViewScroll::SetTotal(int total_w, int total_h) {
  auto scale = [](ScrollAxis& a, int total) {
    // The product is 64-bit as it can exceed an int; position 50 of 200 becomes 100 of 400.
    if (a.total > 0) a.pos = static_cast<int>(int64_t{a.pos} * std::max(total, 0) / a.total);
    a.total = std::max(total, 0);
  };
  scale(x, total_w);
  scale(y, total_h);
  Place();
}

void ViewScroll::Place() {
  // Too small a window still gets a client area beside its bars.
  client_w_ = std::max(window_w_, vbar_w_ + 10);
  client_h_ = std::max(window_h_, hbar_h_ + 10);
  x.bar = y.bar = false;
  // Once one direction overflows, each is measured less the other's bar: with a 100 x 100 client
  // and 16-pixel bars, a 90 x 110 grid gets both.
  if (x.total > client_w_ || y.total > client_h_) {
    x.bar = client_w_ - vbar_w_ < x.total;
    y.bar = client_h_ - hbar_h_ < y.total;
  }
  x.page = client_w_ - (y.bar ? vbar_w_ : 0);
  y.page = client_h_ - (x.bar ? hbar_h_ : 0);
  for (ScrollAxis* a : {&x, &y}) {
    a->shift = 0;
    while ((a->total >> a->shift) > kBarLimit) ++a->shift;
    a->pos = std::clamp(a->pos, 0, a->Limit());
  }
}

bool ViewScroll::ScrollTo(ScrollAxis& a, int pos) {
  int to = std::clamp(pos, 0, a.Limit());
  if (to == a.pos) return false;
  a.pos = to;
  return true;
}

int ViewScroll::WheelLines(int delta) {
  // Rounds up: 50 units give 2 lines, 0 none.
  int n = (std::abs(delta) + kWheelStep - 1) / kWheelStep;
  return delta > 0 ? -n : n;
}

}  // namespace glyph
