// The debugger windows as the core calls them. Every window is a view
// (CViewBas) hosting one text pane (CWndText); the window code builds the
// real classes, the core only sees these operations. dbgwin::CWndText and
// dbgwin::CViewBas implement these seams of the same names, so the
// application's view list holds the windows directly; code outside the
// namespace names the window classes dbgwin::...
#pragma once

#include <cstdint>
#include <string>

#include "debugger/command/command_environment.h"

class CProfile;

// A cell of a text pane.
struct TextCell {
  int32_t column = 0;
  int32_t line = 0;
};

class CWndText {
 public:
  virtual ~CWndText() = default;
  // A negative value keeps that dimension.
  virtual void SetTextSize(int32_t columns, int32_t lines) = 0;
  // -1 keeps the cursor's column or line; collapses the selection and
  // scrolls the cursor into view, centred as flagged.
  virtual void MoveCursor(bool centreColumn, bool centreLine, int32_t column, int32_t line) = 0;
  // False outside the text or where no cursor stop is found.
  virtual bool SetCursorCell(bool extend, int32_t column, int32_t line) = 0;
  virtual void CursorToFirstStop() = 0;
  virtual void CursorToLastStop() = 0;
  // The origin and cursor cells under prefix + "/TextOrigin" and
  // prefix + "/TextCursor", 8 bytes each.
  virtual void LoadState(const std::string& prefix, CProfile& profile) = 0;
  virtual void SaveState(const std::string& prefix, CProfile& profile) = 0;
  virtual int OnIdle(int count) = 0;
  virtual void OnNotify(int code, intptr_t lParam) = 0;
  // The earlier selection end, or the cursor without a selection.
  virtual TextCell GetSelectionStart() = 0;
};

// A window's view: its command hook and query answers (ICommandView), the
// events of the broadcast, its idle work and the clipboard tests of the
// menus.
class CViewBas : public ICommandView {
 public:
  // A broadcast event; for a sent query lParam points to the std::string
  // holding the preset, which an answering view overwrites.
  virtual void OnNotify(int code, intptr_t lParam) = 0;
  virtual int OnIdle(int count) = 0;
  virtual bool CanCut() = 0;
  virtual bool CanCopy() = 0;
  // The drag-data formats the view would take at the cursor (0: none).
  virtual uint32_t CanPaste() = 0;
  // The clipboard words at the selection start (or the cursor).
  virtual void Cut() {}
  virtual void Copy() {}
  virtual void Paste() {}
  // The window's state under its title in a profile (status files, the
  // window's own settings).
  virtual void LoadState(const std::string& /*title*/, CProfile& /*profile*/) {}
  virtual void SaveState(const std::string& /*title*/, CProfile& /*profile*/) {}
};
