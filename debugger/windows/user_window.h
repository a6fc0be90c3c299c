// The USER window: the debugger's console. Its output pane (CRichUsr, a
// read-only text with a line limit that follows the newest line) shows what
// the console prints; its command line (CComboUsr) runs typed commands
// through the executor. The view (CViewUsr) is the console's target while it
// exists and hands the text back to the console buffer when it closes.
// Also here: the new-watch-point form's symbol list (CListWps).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "debugger/command/console.h"
#include "debugger/windows/clipboard.h"
#include "debugger/windows/combos.h"
#include "debugger/windows/view_bas.h"

namespace dbgwin {

// What the output pane asks of its control.
class IRichHost {
 public:
  virtual ~IRichHost() = default;
  // The first `chars` bytes of the text go (the oldest lines).
  virtual void RemoveLeading(size_t chars) = 0;
  virtual void Append(const std::string& text) = 0;
  virtual void ScrollToLine(int32_t firstVisible) = 0;
};

class CRichUsr {
 public:
  static constexpr size_t kMaxLines = 10000;

  explicit CRichUsr(IWindowApp& app) : m_app(app) {}
  void SetHost(IRichHost* host) { m_pHost = host; }

  void AppendText(const std::string& text);
  // Lines as a rich edit counts them: a text ending in a line feed has an
  // empty last line.
  size_t LineCount() const { return m_lines.size(); }
  const std::string& Line(size_t index) const { return m_lines[index]; }
  std::string Text() const;
  size_t TextLength() const { return m_nChars; }

  // Selection as byte offsets into Text(); empty when equal.
  void SetSelection(size_t start, size_t end);
  bool HasSelection() const { return m_nSelStart < m_nSelEnd; }
  std::string SelectedText() const;

  // The press test of a text drag: (x1, y1) is the selection's first
  // character, (x2, y2) the character after it, w and h the cell size.
  static bool PointInSelection(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2,
                               int32_t y2, int32_t w, int32_t h);
  // A left press inside the selection: starts a drag of the selected text at
  // the screen point and answers true (the press is not passed on).
  bool OnLButtonDown(bool insideSelection, int32_t screenX, int32_t screenY);

  // Whole lines that fit the client area; the pane follows its last line.
  int32_t m_nVisibleLines = 0;
  int32_t m_nFirstVisible = 0;

 private:
  IWindowApp& m_app;
  IRichHost* m_pHost = nullptr;
  std::deque<std::string> m_lines{std::string()};
  size_t m_nChars = 0;
  size_t m_nSelStart = 0, m_nSelEnd = 0;
};

struct Rect {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool Contains(int32_t px, int32_t py) const {
    return px >= x && py >= y && px < x + width && py < y + height;
  }
};

class CViewUsr : public CViewBas, public IConsoleTarget {
 public:
  static constexpr int kCommandLineId = 2010;
  static constexpr int kOutputId = 2011;

  CViewUsr(IWindowApp& app, ClipboardBridge& clipboard, CConsole& console);
  ~CViewUsr() override;

  CComboUsr& CommandLine() { return m_commandLine; }
  CRichUsr& Output() { return m_output; }

  // The output above, the command line as the last header-high line with
  // its list opening over the output (six header heights in all).
  void OnSize(int32_t width, int32_t height);
  Rect OutputRect() const { return m_outputRect; }
  Rect CommandLineRect() const { return m_commandRect; }

  // The first paint while no USER window is the console target shows the
  // console buffer (CConsole::m_strConsole) and takes over the console
  // (m_pUserView), so whatever the console prints, in qorqnt-console too,
  // reaches the output pane. Closing the window hands its whole text back
  // to the console buffer.
  void OnPaint();
  void OnDestroyWindow();

  // IConsoleTarget
  void AppendText(const std::string& text) override { m_output.AppendText(text); }
  void SetCommandLineText(const std::string& text) override { m_commandLine.SetText(text); }

  uint32_t CanDropAt(int32_t x, int32_t y) override;
  void DropAt(int32_t x, int32_t y, const CDropData& item) override;
  bool CanCut() override { return m_commandLine.CanCopy(); }
  void Cut() override { m_commandLine.ClipCut(); }
  bool CanCopy() override { return m_commandLine.CanCopy() || m_output.HasSelection(); }
  void Copy() override;
  uint32_t CanPaste() override { return DDF_TEXT; }
  void Paste() override { m_commandLine.ClipPaste(); }

  // Files dropped on the window from outside: the first one is loaded as a
  // program. The name travels as one quoted token (QuoteCommandToken), so whatever it holds
  // (blanks, quotes, backquotes, '$') it loads exactly that file and runs
  // nothing else; a name no token can carry loads nothing.
  void DropFiles(const std::vector<std::string>& paths);

 private:
  ClipboardBridge& m_clipboard;
  CConsole& m_console;
  CComboUsr m_commandLine;
  CRichUsr m_output;
  Rect m_outputRect, m_commandRect;
};

// The command line that loads a dropped file; false when no token carries it.
bool LoadCommandForFile(const std::string& path, std::string& line);

class CListWps {
 public:
  static constexpr int kId = 5416;
  explicit CListWps(IComboHost* host = nullptr) : m_pHost(host) {}

  // Selects the entry equal to the text; when there is none the text is
  // added at its sorted place and selected. Other selected entries stay.
  void SelectExact(const std::string& text);
  void OnDoubleClick() {
    if (m_pHost != nullptr) m_pHost->CommandToParent(kId);
  }

  std::vector<std::string> m_items;  // sorted
  std::vector<bool> m_selected;
  // Changes whenever the items do (a window showing them looks at this,
  // not at every item).
  uint32_t m_nVersion = 0;

 private:
  IComboHost* m_pHost;
};

}  // namespace dbgwin
