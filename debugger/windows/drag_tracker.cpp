/*
 * Follows one drag from the hand-over of an item to the button release. Moves and the release both
 * ask Target which view takes the item, so the cursor and the drop obey the same rule. Outside a
 * drag both change nothing.
 */
#include "debugger/windows/drag_tracker.h"

#include "debugger/windows/view_bas.h"

namespace dbgwin {

void DragTracker::BeginDrag(const CDropData& item) {
  item.CopyTo(m_item);
  m_item.DeriveFormats();
  m_bCapturing = true;
}

CViewBas* DragTracker::Target(int32_t x, int32_t y, IDragTargets& targets, int32_t& vx,
                              int32_t& vy) {
  if (!m_item.m_bDragStarted || m_item.m_dragRect.Contains(x, y)) return nullptr;
  CViewBas* view = targets.ViewFromPoint(x, y, vx, vy);
  // The view's accepted formats and the item's must share a bit.
  if (view == nullptr || (view->CanDropAt(vx, vy) & m_item.m_present) == 0) return nullptr;
  return view;
}

DragCursor DragTracker::OnMouseMove(int32_t x, int32_t y, IDragTargets& targets) {
  if (!m_bCapturing) return DragCursor::NoEntry;
  // Stays set once the pointer leaves the start rectangle; a release before that drops nothing.
  if (!m_item.m_bDragStarted && !m_item.m_startRect.Contains(x, y)) m_item.m_bDragStarted = 1;
  int32_t vx = 0, vy = 0;
  return Target(x, y, targets, vx, vy) != nullptr ? DragCursor::DropAllowed : DragCursor::NoEntry;
}

bool DragTracker::OnLButtonUp(int32_t x, int32_t y, IDragTargets& targets) {
  if (!m_bCapturing) return false;
  m_bCapturing = false;
  int32_t vx = 0, vy = 0;
  CViewBas* view = Target(x, y, targets, vx, vy);
  if (view == nullptr) return false;
  targets.BringToTop(view);
  view->DropAt(vx, vy, m_item);
  return true;
}

}  // namespace dbgwin
