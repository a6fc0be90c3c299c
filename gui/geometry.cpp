#include "gui/geometry.h"

#include <algorithm>
#include <cmath>

namespace gui {

std::vector<Rect> CascadeRects(int count, Size client, int step) {
  std::vector<Rect> rects;
  if (count <= 0) return rects;
  step = std::max(step, 1);
  const int w = std::max({client.w - step * (count - 1), client.w / 2, 1});
  const int h = std::max({client.h - step * (count - 1), client.h / 2, 1});
  // Once the offset would push a window out of the client, the stack starts
  // over at the top left.
  const int slotsX = std::max((client.w - w) / step + 1, 1);
  const int slotsY = std::max((client.h - h) / step + 1, 1);
  const int slots = std::min(slotsX, slotsY);
  for (int i = 0; i < count; ++i) {
    const int offset = step * (i % slots);
    rects.push_back({offset, offset, w, h});
  }
  return rects;
}

std::vector<Rect> TileRects(int count, Size client, bool horizontal) {
  std::vector<Rect> rects;
  if (count <= 0) return rects;
  int lines = count;   // rows when horizontal, columns otherwise
  int across = 1;
  if (count > 3) {
    across = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    lines = (count + across - 1) / across;
  }
  // Windows run down the first column (horizontal) or along the first row,
  // the last line taking what is left so the client is covered.
  int placed = 0;
  for (int a = 0; a < across; ++a) {
    const int inLine = std::min(lines, count - placed);
    if (inLine <= 0) break;
    for (int l = 0; l < inLine; ++l) {
      Rect r;
      if (horizontal) {
        const int x0 = client.w * a / across, x1 = client.w * (a + 1) / across;
        const int y0 = client.h * l / inLine, y1 = client.h * (l + 1) / inLine;
        r = {x0, y0, std::max(x1 - x0, 1), std::max(y1 - y0, 1)};
      } else {
        const int y0 = client.h * a / across, y1 = client.h * (a + 1) / across;
        const int x0 = client.w * l / inLine, x1 = client.w * (l + 1) / inLine;
        r = {x0, y0, std::max(x1 - x0, 1), std::max(y1 - y0, 1)};
      }
      rects.push_back(r);
    }
    placed += inLine;
  }
  return rects;
}

Rect IconSlot(int index, Size client, Size icon) {
  const int perRow = std::max(client.w / std::max(icon.w, 1), 1);
  const int row = index / perRow;
  const int col = index % perRow;
  return {col * icon.w, client.h - (row + 1) * icon.h, icon.w, icon.h};
}

Size ClampTrackSize(Size wanted, Size maxTrack) {
  auto limit = [](int v, int max) { return (max > 0 && max < 32767) ? std::min(v, max) : v; };
  return {limit(wanted.w, maxTrack.w), limit(wanted.h, maxTrack.h)};
}

}  // namespace gui
