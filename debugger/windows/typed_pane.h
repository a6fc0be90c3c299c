// A pane that takes typed characters (the canvas's character message after
// key translation). Panes without typing do not implement it; the canvas
// asks with dynamic_cast.
#pragma once

#include <cstdint>

namespace dbgwin {

class ITypedPane {
 public:
  virtual ~ITypedPane() = default;
  // One character in the ANSI code page, before the grid sees it; true when
  // the pane used it, false leaves it to the grid.
  virtual bool OnChar(uint8_t ch) = 0;
  // The Delete key (the grid itself does nothing with it).
  virtual bool OnDeleteKey() { return false; }
};

// The value of a typed hexadecimal digit, or -1.
inline int TypedHexDigit(uint8_t ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Moves a pane's cursor to the next cell of a kind after the cursor,
// wrapping to the next lines; `units` looks for editable-unit starts
// (mode 1) instead of stops.
class CWndText;
bool MoveToNextCell(CWndText& pane, bool units);

}  // namespace dbgwin
