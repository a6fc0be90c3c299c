// The in-process drag the main frame tracks while it holds the mouse
// capture: a source hands over an item, the frame follows the pointer and
// gives the item to the window under it at the button release. Items never
// leave the process.
#pragma once

#include <cstdint>

#include "debugger/windows/drop_data.h"

namespace dbgwin {

class CViewBas;

enum class DragCursor { DropAllowed, NoEntry };

// The debugger windows under a screen point.
class IDragTargets {
 public:
  virtual ~IDragTargets() = default;
  // The view under a screen point, with the point in its client coordinates.
  virtual CViewBas* ViewFromPoint(int32_t x, int32_t y, int32_t& viewX, int32_t& viewY) = 0;
  virtual void BringToTop(CViewBas* view) = 0;
};

class DragTracker {
 public:
  // Copies the item, derives its formats and starts following the pointer.
  void BeginDrag(const CDropData& item);
  bool Capturing() const { return m_bCapturing; }
  DragCursor OnMouseMove(int32_t x, int32_t y, IDragTargets& targets);
  // True when a window took the item.
  bool OnLButtonUp(int32_t x, int32_t y, IDragTargets& targets);
  void OnCaptureLost() { m_bCapturing = false; }

  CDropData m_item;

 private:
  CViewBas* Target(int32_t x, int32_t y, IDragTargets& targets, int32_t& vx, int32_t& vy);
  bool m_bCapturing = false;
};

}  // namespace dbgwin
