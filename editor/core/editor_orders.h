// What other programs of the user may ask of a running editor through its
// window endpoint: move to a line (the registered message
// "ScrivoCursorLine", wParam the 1-based line), save (the File Save command)
// and close (the system close command). Everything else is refused. The
// endpoint has already checked that the sender is this user.
#pragma once

#include <cstdint>

#include "platform/window_message.h"

namespace editor {

inline constexpr const char* kEditorWindowClass = "KiwanVavZemEditorClass";
inline constexpr const char* kCursorLineMessage = "ScrivoCursorLine";
inline constexpr uint32_t kCmdFileSave = 57603;

enum class OrderKind { kNone, kGotoLine, kSave, kClose, kRaise };

struct Order {
  OrderKind kind = OrderKind::kNone;
  int line = 0;  // kGotoLine: 0-based; negative when the request named none
};

// `cursor_line_message` is the number "ScrivoCursorLine" registered as.
Order ParseOrder(const platform::WindowMessage& message, uint32_t cursor_line_message);

// The first line shown when `line` (0-based) is brought into view with
// `visible` lines on the screen: the line sits in the middle.
int FirstVisibleLineFor(int line, int visible);
// A line request moves the caret only to a line of the text.
inline bool IsLineInText(int line, int line_count) { return line >= 0 && line < line_count; }

// Save writes a modified document, and any document when the editor was not
// started by the IDE.
inline bool SaveWrites(bool modified, bool started_by_ide) { return modified || !started_by_ide; }

}  // namespace editor
