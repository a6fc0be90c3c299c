/*
 * Keeps the console's text as a list of lines with byte offsets, mirrors each change to an
 * optional host control, and connects the pane to the console. CViewUsr copies the console buffer
 * into the pane at its first paint, receives output directly while registered, and writes the text
 * back on closing. Commands, drops and clipboard actions go to the command line or the
 * application. A separate list keeps sorted symbols and their selection flags in step.
 */
#include "debugger/windows/user_window.h"

#include <algorithm>

#include "debugger/command/command_text.h"

namespace dbgwin {

// --- output pane ---

void CRichUsr::AppendText(const std::string& text) {
  // Checked before the new text is added, so one long text can exceed the limit until the next
  // call. A fifth goes at once to make trimming rare: 10001 lines lose 2000.
  if (m_lines.size() > kMaxLines) {
    const size_t drop = m_lines.size() / 5;
    size_t chars = 0;
    for (size_t i = 0; i < drop; ++i) {
      // The extra 1 is the line feed that Text() puts after each of these lines. m_nChars must
      // stay equal to the length of Text(), since the selection offsets count in it.
      chars += m_lines.front().size() + 1;
      m_lines.pop_front();
    }
    m_nChars -= chars;
    // Offsets move with the text; one inside the dropped part becomes 0.
    m_nSelStart = m_nSelStart > chars ? m_nSelStart - chars : 0;
    m_nSelEnd = m_nSelEnd > chars ? m_nSelEnd - chars : 0;
    m_nFirstVisible = std::max<int32_t>(m_nFirstVisible - static_cast<int32_t>(drop), 0);
    if (m_pHost != nullptr) m_pHost->RemoveLeading(chars);
  }
  size_t start = 0;
  for (;;) {
    const size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      m_lines.back().append(text, start, std::string::npos);
      break;
    }
    m_lines.back().append(text, start, nl - start);
    m_lines.emplace_back();
    start = nl + 1;
  }
  m_nChars += text.size();
  // The host gets the removal, then the new text, then the scroll, in the order the lines changed
  // here, so its byte counts and line numbers agree.
  if (m_pHost != nullptr) m_pHost->Append(text);
  const int32_t count = static_cast<int32_t>(m_lines.size());
  if (m_nFirstVisible + m_nVisibleLines < count) {
    // With 50 lines and 20 visible, the first visible line becomes 30.
    m_nFirstVisible = count - m_nVisibleLines;
    if (m_pHost != nullptr) m_pHost->ScrollToLine(m_nFirstVisible);
  }
}

std::string CRichUsr::Text() const {
  std::string out;
  out.reserve(m_nChars);
  for (size_t i = 0; i < m_lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += m_lines[i];
  }
  return out;
}

// Clamps both ends to the text. An end before the start gives an empty selection: (8, 3) becomes
// (8, 8).
void CRichUsr::SetSelection(size_t start, size_t end) {
  m_nSelStart = std::min(start, m_nChars);
  m_nSelEnd = std::min(std::max(end, m_nSelStart), m_nChars);
}

std::string CRichUsr::SelectedText() const {
  return HasSelection() ? Text().substr(m_nSelStart, m_nSelEnd - m_nSelStart) : std::string();
}

bool CRichUsr::PointInSelection(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2,
                                int32_t y2, int32_t w, int32_t h) {
  // Follows reading order: x counts only on the first and last rows. With x1 40, y1 0, x2 24, y2
  // 32, w 8 and h 16, (10, 5) lies before the start, (10, 20) is inside and (40, 35) is past the
  // end.
  return y >= y1 && (x >= x1 || y >= y1 + h) && (x < x2 + w || y < y2) && y < y2 + h;
}

bool CRichUsr::OnLButtonDown(bool insideSelection, int32_t screenX, int32_t screenY) {
  if (!HasSelection() || !insideSelection) return false;
  const FontMetrics& m = m_app.Metrics();
  CDropData item(screenX, screenY, m.dragX, m.dragY, m.cellWidth, m.cellHeight);
  item.m_text = SelectedText();
  item.m_present = DDF_TEXT;
  item.m_wanted = DDF_ALL;
  m_app.BeginDrag(item);
  return true;
}

// --- the view ---

CViewUsr::CViewUsr(IWindowApp& app, ClipboardBridge& clipboard, CConsole& console)
    : CViewBas(app), m_clipboard(clipboard), m_console(console), m_commandLine(app), m_output(app) {}

CViewUsr::~CViewUsr() {
  // Covers a view destroyed without OnDestroyWindow, which would leave the console a dangling
  // pointer. The comparison spares another view's registration.
  if (m_console.m_pUserView == this) m_console.m_pUserView = nullptr;
}

void CViewUsr::OnSize(int32_t width, int32_t height) {
  const int32_t header = m_app.Metrics().formLineHeight;
  m_outputRect = {0, 0, width, std::max(height - header, 0)};
  // With height 400 and header 24, the output is 376 high and the command line's rectangle runs
  // from 376 for 144, beyond the view's bottom edge.
  m_commandRect = {0, height - header, width, 6 * header};
  const int32_t lineHeight = std::max(m_app.Metrics().cellHeight, 1);
  m_output.m_nVisibleLines = m_outputRect.height / lineHeight;
}

void CViewUsr::OnPaint() {
  if (m_console.m_pUserView != nullptr) return;
  // The buffered text must go in before the view registers, so that it stands ahead of newer
  // output. Later paints return above and do not add it twice.
  m_output.AppendText(m_console.m_strConsole);
  m_console.m_pUserView = this;
}

void CViewUsr::OnDestroyWindow() {
  if (m_console.m_pUserView == this) m_console.m_pUserView = nullptr;
  // Assigned, not appended: the pane already holds the buffer text that OnPaint copied.
  m_console.m_strConsole = m_output.Text();
  OnDestroy();
}

uint32_t CViewUsr::CanDropAt(int32_t x, int32_t y) {
  return m_commandRect.Contains(x, y) ? uint32_t{DDF_TEXT} : 0u;
}

void CViewUsr::DropAt(int32_t x, int32_t y, const CDropData& item) {
  if (m_commandRect.Contains(x, y)) m_commandLine.ClipDrop(item);
}

void CViewUsr::Copy() {
  // A selection in the command line wins over one in the output pane.
  if (m_commandLine.CanCopy()) {
    m_commandLine.ClipCopy();
  } else if (m_output.HasSelection()) {
    m_clipboard.PutText(m_output.SelectedText());
  }
}

bool LoadCommandForFile(const std::string& path, std::string& line) {
  std::string token;
  // `line` is written only on success.
  if (path.empty() || !QuoteCommandToken(path, token)) return false;
  line = "LOAD " + token;
  return true;
}

void CViewUsr::DropFiles(const std::vector<std::string>& paths) {
  std::string line;
  if (!paths.empty() && LoadCommandForFile(paths.front(), line)) m_app.ExecuteCommand(line);
}

// --- symbol list ---

void CListWps::SelectExact(const std::string& text) {
  auto it = std::lower_bound(m_items.begin(), m_items.end(), text);
  // Taken before the insertion, which invalidates the iterator. Adding "b" to "a", "c" gives index
  // 1, and a flag inserted there keeps "c" with its own flag.
  const size_t index = static_cast<size_t>(it - m_items.begin());
  if (it == m_items.end() || *it != text) {
    m_items.insert(it, text);
    ++m_nVersion;
    m_selected.insert(m_selected.begin() + static_cast<ptrdiff_t>(index), false);
  }
  m_selected.resize(m_items.size(), false);
  m_selected[index] = true;
}

}  // namespace dbgwin
