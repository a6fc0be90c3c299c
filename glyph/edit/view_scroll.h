// The editing view's own scrolling, without the toolkit: which scroll bars
// show, the page and position in each direction in pixels of the font grid,
// and the values a scroll bar carries, halved until they fit its range.
#pragma once

namespace glyph {

struct ScrollAxis {
  int total = 0;  // the grid's extent
  int page = 0;   // what the window shows of it
  int pos = 0;    // the first pixel shown, 0 ... total - page
  bool bar = false;
  int shift = 0;  // bar values are pixels >> shift

  int Limit() const { return total > page ? total - page : 0; }
  int BarRange() const { return total >> shift; }
  int BarPage() const { return page >> shift; }
  int BarPos() const { return pos >> shift; }
};

class ViewScroll {
 public:
  static constexpr int kLine = 20;         // pixels of a line step
  static constexpr int kBarLimit = 32000;  // the largest range a bar is given
  static constexpr int kWheelStep = 40;    // wheel units a line

  ScrollAxis x, y;

  // The window's size less its edges and the bars' thickness (the vertical
  // bar's width, the horizontal one's height): which bars show and the pages.
  void Resize(int window_w, int window_h, int vbar_w, int hbar_h);
  // A new grid size: each position keeps its share of the total.
  void SetTotal(int total_w, int total_h);
  // The client area (pages, and the client size when no bar shows).
  int ClientWidth() const { return client_w_; }
  int ClientHeight() const { return client_h_; }

  // Moves; each returns whether the position changed.
  static bool ScrollTo(ScrollAxis& a, int pos);
  static bool Lines(ScrollAxis& a, int n) { return ScrollTo(a, a.pos + n * kLine); }
  static bool Pages(ScrollAxis& a, int n) { return ScrollTo(a, a.pos + n * a.page); }
  // A thumb position of the bar, multiplied back to pixels.
  static bool Thumb(ScrollAxis& a, int bar_pos) { return ScrollTo(a, bar_pos << a.shift); }
  // Lines for a wheel turn of `delta` (positive away from the user, which
  // scrolls towards the start): ceil(|delta| / 40), negative for that way.
  static int WheelLines(int delta);

 private:
  void Place();

  int window_w_ = 0, window_h_ = 0, vbar_w_ = 0, hbar_h_ = 0;
  int client_w_ = 0, client_h_ = 0;
};

}  // namespace glyph
