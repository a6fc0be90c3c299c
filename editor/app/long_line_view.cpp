/*
 * Draws a window of rows and columns onto a LongLineText and edits it. The caret and the anchor
 * are byte offsets into the text, with the selection between them in either order; lines and
 * columns are worked out from them when needed. Keys, mouse and commands end in MoveCaret for
 * movement or ReplaceSelection for edits, and both then bring the caret into sight, repaint and
 * call the owner's callback. Scroll is where the first line and column shown change, apart from
 * SetText, which puts them back to zero. SetText also opens the converter that OnPaint needs for
 * non-ASCII characters.
 */
#include "editor/app/long_line_view.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcbuffer.h>
#include <wx/utils.h>

#include <iconv.h>

#include <algorithm>

#include "editor/core/editor_orders.h"
#include "platform/codepage.h"

namespace scrivo {
namespace {

// Painting, RefreshCaret, PositionAt and Columns all count from this margin, so a change here
// moves drawing and hit testing together.
constexpr int kLeft = 4;  // pixels before the first column
const wxColour kText(0, 0, 0);
const wxColour kPaper(255, 255, 255);
const wxColour kSelection(0xC0, 0xC0, 0xC0);

iconv_t Converter(void* p) { return static_cast<iconv_t>(p); }

}  // namespace

// The text is never null, so the methods work before the first SetText. The converter starts as
// -1, the value iconv_open returns on failure, so one test covers both "not opened yet" and "could
// not be opened".
LongLineView::LongLineView(wxWindow* parent, const wxFont& font)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxHSCROLL | wxVSCROLL | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      text_(std::make_unique<editor::LongLineText>(platform::AnsiCodePage())),
      font_(font),
      to_utf8_(reinterpret_cast<void*>(-1)) {
  // wxAutoBufferedPaintDC requires this background style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetFont(font_);
  // Ten characters are measured and divided by ten, so 84 pixels give cells of 8. The lower limit
  // of 1 keeps later divisions by cell_ and row_ valid.
  const wxSize cell = GetTextExtent("MMMMMMMMMM");
  cell_ = std::max(1, cell.x / 10);
  row_ = std::max(1, cell.y);
  Bind(wxEVT_PAINT, &LongLineView::OnPaint, this);
  Bind(wxEVT_SIZE, &LongLineView::OnSize, this);
  Bind(wxEVT_KEY_DOWN, &LongLineView::OnKeyDown, this);
  Bind(wxEVT_CHAR, &LongLineView::OnChar, this);
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION, wxEVT_LEFT_DCLICK})
    Bind(type, &LongLineView::OnMouse, this);
  // When the capture is taken away no button release need arrive, so the drag ends here.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { dragging_ = false; });
  Bind(wxEVT_MOUSEWHEEL, &LongLineView::OnWheel, this);
  for (auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
                    wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK,
                    wxEVT_SCROLLWIN_THUMBRELEASE})
    Bind(type, &LongLineView::OnScroll, this);
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    RefreshCaret();
    e.Skip();
  });
  // OnPaint draws the bar only with the focus, so repainting its strip on either focus change
  // makes it appear or go.
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    RefreshCaret();
    e.Skip();
  });
  blink_.SetOwner(this);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    caret_on_ = !caret_on_;
    RefreshCaret();
  }, blink_.GetId());
}

// The value -1 is no open converter and must not reach iconv_close.
LongLineView::~LongLineView() {
  if (to_utf8_ != reinterpret_cast<void*>(-1)) iconv_close(Converter(to_utf8_));
}

void LongLineView::SetText(std::unique_ptr<editor::LongLineText> text, editor::LineEnding ending) {
  text_ = std::move(text);
  ending_ = ending;
  // The old converter goes before its handle is overwritten. The new one is opened for the new
  // text's code page, so text_ has to be replaced first.
  if (to_utf8_ != reinterpret_cast<void*>(-1)) iconv_close(Converter(to_utf8_));
  to_utf8_ = iconv_open("UTF-8", platform::IconvName(text_->Chars().code_page()).c_str());
  caret_ = anchor_ = 0;
  first_line_ = first_col_ = 0;
  want_col_ = -1;
  UpdateScrollBars();
  Refresh();
  Changed();
}

void LongLineView::SetTabWidth(int width) {
  if (text_->TabWidth() == width) return;
  text_->SetTabWidth(width);
  // Tab width changes the columns of what follows a tab, so the widest line and the caret's column
  // are worked out anew.
  UpdateScrollBars();
  EnsureCaretVisible();
  Refresh();
}

void LongLineView::SetCaretPeriod(int ms) {
  caret_period_ = ms;
  // Set before the timer may stop, otherwise a caret in the dark half of its blink would stay
  // hidden.
  caret_on_ = true;
  if (ms > 0) blink_.Start(ms);
  else blink_.Stop();
  RefreshCaret();
}

// Whole rows only: 100 pixels at 16 a row give 6. At least 1 is returned even for a window of no
// height.
int64_t LongLineView::LinesOnScreen() const { return std::max(1, GetClientSize().y / row_); }

// Whole columns right of the margin: 804 pixels with cells of 8 give 100.
int64_t LongLineView::Columns() const { return std::max(1, (GetClientSize().x - kLeft) / cell_); }

// The given first line is used as it is, without EnsureCaretVisible, so the caller decides where
// the line stands in the window.
void LongLineView::ShowLine(int64_t line, int64_t first_visible) {
  caret_ = anchor_ = text_->LineStart(line);
  want_col_ = -1;
  Scroll(first_visible, 0);
  Changed();
}

// Callers may pass targets out of range, such as a negative line. With 10 lines the first one
// shown is held to 0..9, so the last line can stand at the top. An unchanged position returns
// without a repaint, which is why MoveCaret and ReplaceSelection call Refresh themselves.
void LongLineView::Scroll(int64_t first_line, int64_t first_col) {
  first_line = std::clamp<int64_t>(first_line, 0, std::max<int64_t>(0, text_->LineCount() - 1));
  first_col = std::clamp<int64_t>(first_col, 0, text_->WidestLine());
  if (first_line == first_line_ && first_col == first_col_) return;
  first_line_ = first_line;
  first_col_ = first_col;
  UpdateScrollBars();
  Refresh();
}

void LongLineView::UpdateScrollBars() {
  // The toolkit's scroll bars take int, so larger line or column numbers are cut to a value that
  // fits.
  auto clampInt = [](int64_t v) { return static_cast<int>(std::min<int64_t>(v, 0x7FFFFFF0)); };
  SetScrollbar(wxVERTICAL, clampInt(first_line_), clampInt(LinesOnScreen()), clampInt(text_->LineCount()));
  SetScrollbar(wxHORIZONTAL, clampInt(first_col_), clampInt(Columns()), clampInt(text_->WidestLine() + 1));
}

void LongLineView::Changed() {
  if (changed_) changed_();
}

// Repaints only a strip around the bar, which keeps a blink cheap. With cells of 8 and the caret
// 10 columns in, the bar covers x 83 and 84 and the strip 82 to 86. The range test comes before
// the casts, so the pixel values stay small.
void LongLineView::RefreshCaret() {
  const int64_t line = text_->LineOf(caret_);
  const int64_t col = text_->ColumnOf(caret_) - first_col_;
  if (line < first_line_ || line >= first_line_ + LinesOnScreen() + 1 || col < 0 || col > Columns() + 1) return;
  RefreshRect(wxRect(kLeft + static_cast<int>(col) * cell_ - 2, static_cast<int>(line - first_line_) * row_, 5, row_));
}

void LongLineView::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetBackground(wxBrush(kPaper));
  dc.Clear();
  dc.SetFont(font_);
  dc.SetTextForeground(kText);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const editor::LongLineText& t = *text_;
  const editor::CodePageChars& chars = t.Chars();
  const int64_t sel_from = std::min(anchor_, caret_), sel_to = std::max(anchor_, caret_);
  // Two more than the whole columns, so that a partly visible cell at the right edge is drawn too.
  const int64_t columns = Columns() + 2;
  const wxRegion damage = GetUpdateRegion();
  for (int64_t row = 0; row * row_ < size.y; ++row) {
    const int64_t line = first_line_ + row;
    if (line >= t.LineCount()) break;
    const int y = static_cast<int>(row * row_);
    // Rows outside the damaged area fetch no text; a caret blink therefore redraws one row.
    if (damage.Contains(0, y, size.x, row_) == wxOutRegion) continue;
    const int64_t end = t.LineEnd(line);
    const int64_t from = t.PositionAtColumn(line, first_col_);
    // The column is asked back because the position found need not start exactly at first_col_,
    // for example within a tab.
    int64_t col = t.ColumnOf(from);
    // Bounds the work by the window, not the line: 100 whole columns make 102 here, so at most 408
    // bytes are read.
    const int64_t to = std::min(end, from + columns * 4);
    const std::string bytes = t.Bytes(from, to);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    auto x_of = [&](int64_t c) { return kLeft + static_cast<int>((c - first_col_) * cell_); };
    // The selection behind the text (and one cell for a selected ending).
    if (sel_from < sel_to && sel_from <= end && sel_to > t.LineStart(line)) {
      // Clamped to the columns in view, since a selection may reach millions of columns past them
      // and its pixel positions would not fit an int.
      auto seen = [&](int64_t c) { return std::clamp<int64_t>(c, first_col_, first_col_ + columns); };
      const int64_t ca = seen(t.ColumnOf(std::max(sel_from, t.LineStart(line))));
      const int64_t cb = seen(t.ColumnOf(std::min(sel_to, end)) + (sel_to > end ? 1 : 0));
      // Equal ends mean the selected part of this line lies wholly to one side of the view.
      if (cb > ca) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(kSelection));
        dc.DrawRectangle(x_of(ca), y, x_of(cb) - x_of(ca), row_);
      }
    }
    // ASCII runs in one piece; other characters one by one at their cells.
    std::string run;
    int64_t run_col = col;
    auto flush = [&] {
      if (!run.empty()) dc.DrawText(wxString::FromAscii(run.c_str()), x_of(run_col), y);
      run.clear();
    };
    for (size_t i = 0; i < bytes.size() && col < first_col_ + columns;) {
      const unsigned char c = p[i];
      if (c == '\t') {
        flush();
        // On to the next tab stop: with a width of 4, column 5 goes to 8 and column 8 to 12.
        col = (col / t.TabWidth() + 1) * t.TabWidth();
        ++i;
        run_col = col;
        continue;
      }
      if (c < 0x80) {
        if (run.empty()) run_col = col;
        // Control characters become a blank of one cell. A zero byte must not stay in the run,
        // because the string is drawn through c_str() and would end there.
        run += c >= 0x20 && c != 0x7F ? static_cast<char>(c) : ' ';
        ++col;
        ++i;
        continue;
      }
      flush();
      // The loop moves on by this length, so it must be at least 1.
      const size_t len = chars.Length(p + i, bytes.size() - i);
      const int cells = chars.Cells(p + i, len);
      char out[16];
      char* in = const_cast<char*>(reinterpret_cast<const char*>(p + i));
      size_t in_left = len, out_left = sizeof out;
      char* o = out;
      wxString glyph = wxString::FromUTF8("\xEF\xBF\xBD");
      if (to_utf8_ != reinterpret_cast<void*>(-1)) {
        // Resets the converter's state, so that a failed character before does not affect this
        // one.
        iconv(Converter(to_utf8_), nullptr, nullptr, nullptr, nullptr);
        // The result counts only when the whole character was consumed; otherwise the replacement
        // glyph set above is drawn.
        if (iconv(Converter(to_utf8_), &in, &in_left, &o, &out_left) != static_cast<size_t>(-1) && in_left == 0)
          glyph = wxString::FromUTF8(out, static_cast<size_t>(o - out));
      }
      // A wide character that starts left of the view but reaches into it is still drawn.
      if (col + cells > first_col_) dc.DrawText(glyph, x_of(col), y);
      col += cells;
      i += len;
      run_col = col;
    }
    flush();
  }
  // The caret: a bar before its character.
  if (caret_on_ && HasFocus()) {
    const int64_t line = t.LineOf(caret_);
    const int64_t col = t.ColumnOf(caret_);
    if (line >= first_line_ && line <= first_line_ + LinesOnScreen() && col >= first_col_ &&
        col <= first_col_ + columns) {
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(wxBrush(kText));
      dc.DrawRectangle(kLeft + static_cast<int>((col - first_col_) * cell_) - 1,
                       static_cast<int>((line - first_line_) * row_), 2, row_);
    }
  }
}

void LongLineView::OnSize(wxSizeEvent& event) {
  UpdateScrollBars();
  Refresh();
  event.Skip();
}

// Half a cell is added so that a click goes to the nearer character edge: with cells of 8, x 33 is
// 29 pixels past the margin and gives column 4, not 3. A point above the window counts as row -1,
// since plain division would round it to row 0.
int64_t LongLineView::PositionAt(const wxPoint& point) const {
  const int64_t row = point.y < 0 ? -1 : point.y / row_;
  const int64_t line = std::clamp<int64_t>(first_line_ + row, 0, text_->LineCount() - 1);
  const int64_t col = first_col_ + std::max(0, (point.x - kLeft + cell_ / 2)) / cell_;
  return text_->PositionAtColumn(line, col, true);
}

// Without `extend` the anchor follows and the selection is gone. `keep_column` is for vertical
// moves; any other move forgets the column they aim for.
void LongLineView::MoveCaret(int64_t pos, bool extend, bool keep_column) {
  caret_ = std::clamp<int64_t>(pos, 0, text_->Size());
  if (!extend) anchor_ = caret_;
  if (!keep_column) want_col_ = -1;
  text_->CloseStep();
  caret_on_ = true;
  EnsureCaretVisible();
  Refresh();
  Changed();
}

void LongLineView::EnsureCaretVisible() {
  const int64_t line = text_->LineOf(caret_);
  const int64_t col = text_->ColumnOf(caret_);
  int64_t first_line = first_line_, first_col = first_col_;
  const int64_t rows = LinesOnScreen(), cols = Columns();
  if (line < first_line) first_line = line;
  else if (line >= first_line + rows) first_line = line - rows + 1;
  // Out of sight sideways: the caret a third of the way in.
  if (col < first_col || col >= first_col + cols) first_col = std::max<int64_t>(0, col - cols / 3 * 2);
  Scroll(first_line, first_col);
}

bool LongLineView::Encode(const std::string& utf8, std::string& bytes) const {
  return editor::EncodeText(utf8, text_->Chars().code_page(), bytes, nullptr);
}

// Typing, Enter, deletion and paste all change the text here; empty bytes just delete. The range
// is taken before the edit and the caret lands behind the new bytes, so 2 bytes over 10..14 leave
// it at 12.
void LongLineView::ReplaceSelection(const std::string& bytes, bool typing) {
  if (read_only_) {
    wxBell();
    return;
  }
  int64_t from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
  // Overwrite takes the character after the caret, not a line ending.
  if (overtype_ && typing && from == to && to < text_->LineEnd(text_->LineOf(to))) to = text_->NextChar(to);
  text_->Replace(from, to, bytes, typing);
  caret_ = anchor_ = from + static_cast<int64_t>(bytes.size());
  want_col_ = -1;
  // Typed characters are the one case that skips this call.
  if (!typing) text_->CloseStep();
  UpdateScrollBars();
  EnsureCaretVisible();
  Refresh();
  Changed();
}

// Keys handled here return without Skip, so no character event follows for them. The rest are
// skipped at the end and reach OnChar as text.
void LongLineView::OnKeyDown(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  const int mods = event.GetModifiers();
  const bool shift = (mods & wxMOD_SHIFT) != 0;
  const bool ctrl = (mods & wxMOD_CONTROL) != 0;
  editor::LongLineText& t = *text_;
  const int64_t line = t.LineOf(caret_);
  auto vertical = [&](int64_t lines) {
    // The column is remembered at the first vertical move: from column 50 through a line of 10
    // characters, the caret is back at 50 on the next long line.
    if (want_col_ < 0) want_col_ = t.ColumnOf(caret_);
    const int64_t target = std::clamp<int64_t>(line + lines, 0, t.LineCount() - 1);
    const int64_t col = want_col_;
    // A page move shifts the view by as many lines as the caret, which so keeps its row where the
    // text allows.
    if (lines < -1 || lines > 1) Scroll(first_line_ + (target - line), first_col_);
    MoveCaret(t.PositionAtColumn(target, col, true), shift, true);
  };
  if (ctrl && !shift && (key == 'V')) {
    // The view does not read the clipboard itself; the owner's callback does and hands the text to
    // PasteText.
    if (paste_ && !read_only_) paste_();
    return;
  }
  if (shift && !ctrl && key == WXK_INSERT) {
    if (paste_ && !read_only_) paste_();
    return;
  }
  // These combinations come before the switch, where Insert and Delete have other meanings.
  if (ctrl && (key == 'C' || key == WXK_INSERT)) return Copy();
  if ((ctrl && key == 'X') || (shift && key == WXK_DELETE)) return Cut();
  if (ctrl && key == 'A') return SelectAll();
  if (ctrl && !shift && key == 'Z') return Undo();
  if (ctrl && (key == 'Y' || (shift && key == 'Z'))) return Redo();
  switch (key) {
    case WXK_LEFT:
      // With a selection, a plain arrow only collapses it to the edge on that side.
      if (!shift && anchor_ != caret_) return MoveCaret(std::min(anchor_, caret_), false);
      return MoveCaret(t.PrevChar(caret_), shift);
    case WXK_RIGHT:
      if (!shift && anchor_ != caret_) return MoveCaret(std::max(anchor_, caret_), false);
      return MoveCaret(t.NextChar(caret_), shift);
    case WXK_UP: return vertical(-1);
    case WXK_DOWN: return vertical(1);
    case WXK_PAGEUP: return vertical(-std::max<int64_t>(1, LinesOnScreen() - 1));
    case WXK_PAGEDOWN: return vertical(std::max<int64_t>(1, LinesOnScreen() - 1));
    case WXK_HOME:
    case WXK_NUMPAD_HOME: return MoveCaret(ctrl ? 0 : t.LineStart(line), shift);
    case WXK_END:
    case WXK_NUMPAD_END: return MoveCaret(ctrl ? t.Size() : t.LineEnd(line), shift);
    case WXK_BACK:
      if (anchor_ == caret_) {
        if (caret_ == 0) return;
        anchor_ = t.PrevChar(caret_);
      }
      return ReplaceSelection("", false);
    case WXK_DELETE: return Clear();
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      // Passed as not typing, so in overwrite mode Enter does not take the character after the
      // caret.
      return ReplaceSelection(ending_ == editor::LineEnding::kCrLf ? "\r\n"
                              : ending_ == editor::LineEnding::kCr ? "\r"
                                                                    : "\n",
                              false);
    case WXK_INSERT:
      if (mods == 0) {
        overtype_ = !overtype_;
        // Nothing in the text changed, but the owner may show the mode.
        Changed();
        return;
      }
      break;
    default: break;
  }
  event.Skip();
}

void LongLineView::OnChar(wxKeyEvent& event) {
  const wxChar ch = event.GetUnicodeKey();
  const int mods = event.GetModifiers();
  // Enter and Backspace are handled at key-down, so of the control characters only Tab is let in
  // as text.
  if ((mods & (wxMOD_CONTROL | wxMOD_ALT)) != 0 || ch == WXK_NONE || (ch < 0x20 && ch != '\t') || ch == 0x7F) {
    event.Skip();
    return;
  }
  std::string bytes;
  if (!Encode(wxString(ch).utf8_string(), bytes)) {
    wxBell();  // no such character in the file's code page
    return;
  }
  ReplaceSelection(bytes, true);
}

void LongLineView::OnMouse(wxMouseEvent& event) {
  const wxEventType type = event.GetEventType();
  // The second press of a double click arrives as its own event type, so it is treated as a plain
  // press.
  if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
    SetFocus();
    MoveCaret(PositionAt(event.GetPosition()), event.ShiftDown());
    dragging_ = true;
    // The capture keeps motion events coming while the mouse is outside the window.
    if (!HasCapture()) CaptureMouse();
  } else if (type == wxEVT_MOTION && dragging_ && event.LeftIsDown()) {
    // Past an edge, the view follows the mouse.
    const wxPoint p = event.GetPosition();
    const wxSize size = GetClientSize();
    int64_t first_line = first_line_, first_col = first_col_;
    if (p.y < 0) --first_line;
    if (p.y > size.y) ++first_line;
    if (p.x < kLeft) first_col -= 4;
    if (p.x > size.x) first_col += 4;
    // Scrolled first, because PositionAt counts from the first line and column shown. The caret is
    // then set directly, as MoveCaret would add its own sideways jump.
    Scroll(first_line, first_col);
    caret_ = PositionAt(p);
    want_col_ = -1;
    Refresh();
    Changed();
  } else if (type == wxEVT_LEFT_UP) {
    dragging_ = false;
    // Releasing a capture the window no longer holds is an error in the toolkit.
    if (HasCapture()) ReleaseMouse();
  }
  event.Skip();
}

// One notch up, 120 of 120, moves the view 3 lines up. Across it is 8 columns, where the
// horizontal wheel and Shift with the vertical one have opposite signs.
void LongLineView::OnWheel(wxMouseEvent& event) {
  const int steps = event.GetWheelRotation() / std::max(1, event.GetWheelDelta());
  if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL || event.ShiftDown())
    Scroll(first_line_, first_col_ + steps * 8 * (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL ? 1 : -1));
  else
    Scroll(first_line_ - steps * 3, first_col_);
}

void LongLineView::OnScroll(wxScrollWinEvent& event) {
  const bool across = event.GetOrientation() == wxHORIZONTAL;
  const int64_t now = across ? first_col_ : first_line_;
  // A page is one less than what is in view, so one line or column stays as context: 20 rows move
  // by 19.
  const int64_t page = across ? std::max<int64_t>(1, Columns() - 1) : std::max<int64_t>(1, LinesOnScreen() - 1);
  const int64_t last = across ? text_->WidestLine() : text_->LineCount() - 1;
  const wxEventType type = event.GetEventType();
  int64_t to = now;
  if (type == wxEVT_SCROLLWIN_TOP) to = 0;
  else if (type == wxEVT_SCROLLWIN_BOTTOM) to = last;
  else if (type == wxEVT_SCROLLWIN_LINEUP) to = now - (across ? 4 : 1);
  else if (type == wxEVT_SCROLLWIN_LINEDOWN) to = now + (across ? 4 : 1);
  else if (type == wxEVT_SCROLLWIN_PAGEUP) to = now - page;
  else if (type == wxEVT_SCROLLWIN_PAGEDOWN) to = now + page;
  else to = event.GetPosition();
  if (across) Scroll(first_line_, to);
  else Scroll(to, first_col_);
}

void LongLineView::Undo() {
  int64_t caret = 0;
  if (read_only_ || !text_->Undo(&caret)) return;
  caret_ = anchor_ = caret;
  // The number of lines may have changed while the view stays put, in which case Scroll would
  // return before it updates the bars.
  UpdateScrollBars();
  MoveCaret(caret, false);
}

void LongLineView::Redo() {
  int64_t caret = 0;
  if (read_only_ || !text_->Redo(&caret)) return;
  UpdateScrollBars();
  MoveCaret(caret, false);
}

void LongLineView::Copy() {
  const int64_t from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
  // An empty selection leaves the clipboard as it was.
  if (from == to) return;
  const editor::DecodedText text = editor::DecodeText(text_->Bytes(from, to), text_->Chars().code_page());
  // Chooses the clipboard proper, not the X11 primary selection.
  wxTheClipboard->UsePrimarySelection(false);
  if (!wxTheClipboard->Open()) return;
  // The clipboard takes ownership of the data object, so it is not deleted here.
  wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text.utf8.data(), text.utf8.size())));
  wxTheClipboard->Close();
}

void LongLineView::Cut() {
  if (read_only_ || anchor_ == caret_) return;
  Copy();
  ReplaceSelection("", false);
}

bool LongLineView::PasteText(const std::string& utf8) {
  std::string bytes;
  // Encoding goes into a separate buffer before the text is touched, so a failure leaves text and
  // selection alone.
  if (read_only_ || !Encode(editor::WithLineEndings(utf8, ending_), bytes)) {
    wxBell();
    return false;
  }
  ReplaceSelection(bytes, false);
  return true;
}

void LongLineView::Clear() {
  // The selection, or the character after the caret.
  if (anchor_ == caret_) {
    // Nothing follows the caret at the end of the text.
    if (caret_ >= text_->Size()) return;
    anchor_ = text_->NextChar(caret_);
  }
  ReplaceSelection("", false);
}

// Does not go through MoveCaret, so the view stays where it is instead of jumping to the end.
void LongLineView::SelectAll() {
  anchor_ = 0;
  caret_ = text_->Size();
  text_->CloseStep();
  Refresh();
  Changed();
}

}  // namespace scrivo
