/*
 * Translates a window message into one of a few orders, with kNone for whatever it does not
 * recognise, and holds the arithmetic for scrolling to a line.
 */
#include "editor/core/editor_orders.h"

#include <algorithm>
#include <climits>

namespace editor {

Order ParseOrder(const platform::WindowMessage& m, uint32_t cursor_line_message) {
  Order order;
  if (m.has_copy_data) return order;
  if (cursor_line_message != 0 && m.message == cursor_line_message) {
    order.kind = OrderKind::kGotoLine;
    // A line beyond any text (or 0) moves nothing.
    order.line = m.wparam >= 1 && m.wparam <= INT_MAX ? static_cast<int>(m.wparam - 1) : -1;
    return order;
  }
  // The low four bits of a system command belong to the system, so they are masked off before
  // comparing.
  if (m.message == platform::kWmCommand && m.wparam == kCmdFileSave) {
    order.kind = OrderKind::kSave;
  } else if (m.message == platform::kWmSysCommand &&
             (m.wparam & 0xFFF0u) == platform::kScClose && m.wparam <= 0xFFFF) {
    order.kind = OrderKind::kClose;
  } else if (m.message == platform::kWmSysCommand &&
             (m.wparam & 0xFFF0u) == platform::kScRestore && m.wparam <= 0xFFFF) {
    order.kind = OrderKind::kRaise;
  }
  return order;
}

int FirstVisibleLineFor(int line, int visible) { return std::max(0, line - std::max(visible, 0) / 2); }

}  // namespace editor
