// Fakes of the application, the toolkit hosts and the drop services for the
// window models' tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "debugger/windows/clipboard.h"
#include "debugger/windows/view_bas.h"
#include "debugger/windows/drop_data.h"
#include "debugger/windows/window_services.h"
#include "debugger/windows/wnd_text.h"

namespace dbgwin::test {

// Stands in for the application, the clipboard, the pane's host and the view's host, so that
// window models run without a toolkit. Calls going out of a model are counted or stored in public
// members, and answers going in come from members the test sets beforehand. The clipboard is the
// exception in one way: the application passes items through a real ClipboardBridge, which works
// on the fake system clipboard. GridPane is a small real pane whose text and cursor stops come
// from tables.
struct FakeClipboard : ISystemClipboard {
  bool SetText(const std::string& utf8) override {
    if (!open) return false;
    text = utf8;
    has_text = true;
    return true;
  }
  bool GetText(std::string& utf8) override {
    if (!open || !has_text) return false;
    utf8 = text;
    return true;
  }
  bool open = true;
  bool has_text = false;
  std::string text;
};

struct FakeApp : IWindowApp {
  // Lines are recorded, not run; a test that wants their effect must offer them to a window
  // itself.
  void ExecuteCommand(const std::string& line) override { commands.push_back(line); }
  bool StartupBusy() override { return startup_busy; }
  const FontMetrics& Metrics() override { return metrics; }
  bool TargetRunning() override { return running; }
  CDropData& ClipboardItem() override { return bridge.Item(); }
  void CopyDropDataToClipboard(const CDropData& item) override {
    bridge.CopyDropDataToClipboard(item);
  }
  void BeginDrag(const CDropData& item) override { drags.push_back(item); }

  FontMetrics metrics;  // 8 x 16 cells, 24-pixel header, 2-pixel edges, 16-pixel bars
  bool startup_busy = false;
  bool running = false;
  std::vector<std::string> commands;
  std::vector<CDropData> drags;
  FakeClipboard clipboard;
  // The bridge is built from the clipboard, so it must stay declared after it.
  ClipboardBridge bridge{clipboard};
};

struct FakePaneHost : IPaneHost {
  // The size is 0 x 0 until a test sets it, which has to happen before the pane's layout.
  void OuterSize(int32_t& w, int32_t& h) override {
    w = width;
    h = height;
  }
  // A call adds to one counter or the other: repaints leaves out the erasing ones.
  void Invalidate(bool erase) override { erase ? ++erased : ++repaints; }
  void SetScrollBar(bool vertical, int32_t pos, int32_t page, int32_t range) override {
    (vertical ? v : h) = {pos, page, range};
    ++bar_sets;
  }
  void SetCaret(int32_t x, int32_t y, int32_t w, int32_t hh) override { caret = {x, y, w, hh}; }
  void PostTabToParent(bool shift) override { tabs.push_back(shift); }
  void RedrawParentHeader() override { ++header_redraws; }
  // The shift makes screen points easy to tell from client points: client (17, 3) becomes (1017,
  // 503).
  void ClientToScreen(int32_t& x, int32_t& y) override {
    x += 1000;
    y += 500;
  }
  struct Bar {
    int32_t pos = 0, page = 0, range = 0;
  };
  struct Caret {
    int32_t x = 0, y = 0, w = 0, h = 0;
  };
  int32_t width = 0, height = 0;
  int repaints = 0, erased = 0, bar_sets = 0, header_redraws = 0;
  Bar v, h;
  Caret caret;
  std::vector<bool> tabs;
};

// A pane whose lines come from a table: text, foreground and background
// strings (shorter ones are padded with the defaults); cells holding '#' in
// `stops` are the only cursor stops when stops are given.
class GridPane : public CWndText {
 public:
  explicit GridPane(IWindowApp& app) : CWndText(app) {}
  void GetLineText(int32_t line, char* text, char* fg, char* bg) override {
    auto copy = [&](const std::map<int, std::string>& table, char* out) {
      // A line without a table entry leaves the caller's buffer untouched, so its defaults show.
      // Copying stops at m_nCols and writes no terminator.
      auto it = table.find(line);
      if (it == table.end()) return;
      for (size_t i = 0; i < it->second.size() && static_cast<int32_t>(i) < m_nCols; ++i) out[i] = it->second[i];
    };
    copy(text_, text);
    copy(fg_, fg);
    copy(bg_, bg);
  }
  // Mode 0 asks for cursor stops, other modes for Tab units. An empty table makes every cell a
  // stop but no cell a unit. Once a table has an entry, lines missing from it and columns past a
  // string's end count as 0: {1, "..#"} leaves (2, 1) as the single stop.
  int GetCellType(int32_t col, int32_t line, int mode) override {
    const std::map<int, std::string>& table = mode == 0 ? stops_ : units_;
    if (table.empty()) return mode == 0 ? 1 : 0;
    auto it = table.find(line);
    if (it == table.end() || col >= static_cast<int32_t>(it->second.size())) return 0;
    return it->second[static_cast<size_t>(col)] == '#' ? 1 : 0;
  }
  uint32_t CanCopyAt(Cell) override { return copy_formats; }
  void CopyAt(Cell c, CDropData& d) override {
    // The text names the cell asked for, so a test can tell where the copy came from.
    d.m_text = "cell " + std::to_string(c.col) + "," + std::to_string(c.line);
    d.m_present = DDF_TEXT;
  }
  uint32_t CanPasteAt(Cell) override { return paste_formats; }
  void PasteAt(Cell c, const CDropData&) override { pastes.push_back(c); }

  std::map<int, std::string> text_, fg_, bg_, stops_, units_;
  uint32_t copy_formats = 0;
  uint32_t paste_formats = 0;
  std::vector<Cell> pastes;
};

// A view host with a title, a profile and its pane below a 24-pixel row.
struct ProfileViewHost : IViewHost {
  std::vector<ViewChild> Children() override { return {}; }
  int FocusedChild() override { return -1; }
  void FocusChild(int) override {}
  bool PaneRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) override {
    x = 0, y = 24, w = 800, h = 400;
    return true;
  }
  // Coordinates stay as they are: screen and view points are the same here.
  void ScreenToView(int32_t&, int32_t&) override {}
  void PopupMenu(int id, int32_t, int32_t) override { menus.push_back(id); }
  bool IsFormFrame() override { return false; }
  void SetMaxClientSize(int32_t, int32_t) override {}
  std::string DocumentTitle() override { return title; }
  int TemplateId() override { return templateId; }
  CProfile* DefaultProfile() override { return profile; }
  std::string title = "WATCH:1";
  int templateId = 3000;
  CProfile* profile = nullptr;
  std::vector<int> menus;
};

}  // namespace dbgwin::test
