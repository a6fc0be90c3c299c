// The view Scrivo shows a file with an overlong line in, in place of the
// toolkit's editing control (which lays out and measures whole lines): it
// paints only the rows and columns in sight, in the editor's fixed-pitch
// font, from an editor::LongLineText. It has a caret, typing (overwrite
// with Insert), Backspace and Delete, the arrows, Home/End, Ctrl+Home/End,
// PageUp/PageDown, selection by Shift and by the mouse, scroll bars, the
// clipboard, and undo/redo of its edits. The text is drawn in one colour.
#pragma once

#include <wx/timer.h>
#include <wx/window.h>

#include <functional>
#include <memory>
#include <string>

#include "editor/core/long_line_text.h"

namespace scrivo {

class LongLineView : public wxWindow {
 public:
  LongLineView(wxWindow* parent, const wxFont& font);
  ~LongLineView() override;

  // The text shown; typed line endings are `ending`. The caret goes to the
  // start, the undo history with the text.
  void SetText(std::unique_ptr<editor::LongLineText> text, editor::LineEnding ending);
  editor::LongLineText& Text() { return *text_; }
  const editor::LongLineText& Text() const { return *text_; }

  void SetReadOnly(bool read_only) { read_only_ = read_only; }
  bool ReadOnly() const { return read_only_; }
  bool Overtype() const { return overtype_; }
  void SetTabWidth(int width);
  // 0: the caret stays shown.
  void SetCaretPeriod(int ms);

  int64_t LinesOnScreen() const;
  int64_t CaretLine() const { return text_->LineOf(caret_); }
  int64_t SelectionStartLine() const { return text_->LineOf(std::min(anchor_, caret_)); }
  // Line `line` shown from `first_visible` down, the caret at its start.
  void ShowLine(int64_t line, int64_t first_visible);

  void Undo();
  void Redo();
  void Cut();
  void Copy();
  // Text of the clipboard, in UTF-8, in place of the selection; false (and
  // nothing changes) when it has characters the code page lacks.
  bool PasteText(const std::string& utf8);
  void Clear();
  void SelectAll();

  // After every change of the text or the caret.
  void OnChange(std::function<void()> changed) { changed_ = std::move(changed); }
  // The paste keys (Ctrl+V, Shift+Insert): the frame pastes.
  void OnPasteKeys(std::function<void()> paste) { paste_ = std::move(paste); }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnChar(wxKeyEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnScroll(wxScrollWinEvent& event);
  void OnWheel(wxMouseEvent& event);

  int64_t Columns() const;
  int64_t PositionAt(const wxPoint& point) const;
  // Moves the caret (and the anchor unless `extend`), keeping it in sight.
  void MoveCaret(int64_t pos, bool extend, bool keep_column = false);
  void EnsureCaretVisible();
  // Replaces the selection with bytes of the code page.
  void ReplaceSelection(const std::string& bytes, bool typing);
  bool Encode(const std::string& utf8, std::string& bytes) const;
  void Scroll(int64_t first_line, int64_t first_col);
  void UpdateScrollBars();
  void Changed();
  void RefreshCaret();

  std::unique_ptr<editor::LongLineText> text_;
  editor::LineEnding ending_ = editor::LineEnding::kLf;
  wxFont font_;
  int cell_ = 8, row_ = 16;
  int64_t first_line_ = 0, first_col_ = 0;
  int64_t caret_ = 0, anchor_ = 0;
  int64_t want_col_ = -1;  // the column Up and Down keep
  bool read_only_ = false;
  bool overtype_ = false;
  bool dragging_ = false;
  bool caret_on_ = true;
  int caret_period_ = 0;
  wxTimer blink_;
  std::function<void()> changed_, paste_;
  void* to_utf8_;  // the code page's converter to UTF-8 (an iconv_t)
};

}  // namespace scrivo
