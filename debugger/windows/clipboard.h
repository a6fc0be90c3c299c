// The application clipboard item and its text on the system clipboard. Only
// the item's text crosses to the system clipboard; this is the boundary where
// it converts between the ANSI code page and UTF-8.
#pragma once

#include <cstddef>
#include <string>

#include "debugger/windows/drop_data.h"
#include "debugger/windows/window_services.h"

namespace dbgwin {

// Conversions at the boundary. Bytes that do not form a character of the
// source (a double-byte character cut at the end, a stray trail byte) and
// characters the target cannot show become '?', so nothing after them is
// lost.
std::string AnsiToUtf8(const std::string& ansi);
std::string Utf8ToAnsi(const std::string& utf8);

class ClipboardBridge {
 public:
  // Text taken from the system clipboard is cut to this many bytes: enough
  // for any text a user pastes into a command, and bounded.
  static constexpr size_t kMaxIntake = size_t{1} << 20;

  explicit ClipboardBridge(ISystemClipboard& system) : m_system(system) {}

  CDropData& Item() { return m_item; }
  // Copy to clipboard: the item becomes the clipboard item, derives its
  // formats, and its text goes to the system clipboard.
  void CopyDropDataToClipboard(const CDropData& item);
  // Puts a text on the system clipboard only (the USER output pane's copy).
  bool PutText(const std::string& ansi);
  // The system clipboard's text replaces the item when it differs from the
  // item's text; the program's own copies therefore keep their formats. The
  // whole text is compared, so a long copy is not mistaken for another one.
  void Intake();

 private:
  ISystemClipboard& m_system;
  CDropData m_item;
};

}  // namespace dbgwin
