// A small program for the window adapters' tests under Xvfb: two text panes
// (LEFT and RIGHT) and a USER window in our MDI area. A command typed in
// the USER window is echoed to the console; items dragged or pasted onto a
// pane are written into its cells. The tests steer it through its window
// endpoint with command records:
//   state PATH   writes the panes' origins and rows, the USER window's
//                output and command line, the focused child and the mark
//   drop PATH    a file dropped on the LEFT pane; the demo runs no loader,
//                "state" shows the name the LOAD command was given
// With --own-clipboard FILE it only puts FILE's bytes on the clipboard as
// text and waits: another program owning the clipboard.
#include <wx/app.h>
#include <wx/frame.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/windows/drop_data.h"
#include "debugger/windows/wx/system_clipboard.h"
#include "debugger/windows/wx/view_windows.h"
#include "debugger/windows/wx/wheel_mark_window.h"
#include "gui/app_shell.h"
#include "gui/mdi_child.h"
#include "gui/mdi_client.h"
#include "gui/toolkit_asserts.h"
#include "gui/wx_event_loop.h"
#include "platform/desktop.h"
#include "platform/user_folders.h"

namespace {

// The test looks the window up by this exact name and sends its records to what it finds, so a
// change here has to be made there too.
constexpr const char* kDemoClass = "QentraWindowsDemoClass";

// Rows "NN itemNN ..." with the row number on colour 'C'; a copy takes the
// word under the cell, a drop writes the item's text at the cell.
class NotePane : public dbgwin::CWndText {
 public:
  // The row number is written twice, so row 4 of LEFT reads "04 LEFT04" and a moved item still
  // shows the pane and row it came from.
  NotePane(dbgwin::IWindowApp& app, const std::string& name) : CWndText(app) {
    m_nCols = 40;
    m_nLines = 80;
    m_bSelectable = false;  // a press on a word starts its drag
    for (int i = 0; i < m_nLines; ++i) {
      char row[64];
      std::snprintf(row, sizeof row, "%02d %s%02d", i, name.c_str(), i);
      m_rows.emplace_back(row);
    }
  }
  // Writes bytes into the caller's row without a terminator and stops at m_nCols, since PasteAt
  // can make a row longer than the grid. The line indexes m_rows unchecked, so it has to lie
  // within 0 to 79.
  void GetLineText(int32_t line, char* text, char* fg, char*) override {
    const std::string& row = m_rows[static_cast<size_t>(line)];
    for (size_t i = 0; i < row.size() && static_cast<int32_t>(i) < m_nCols; ++i) text[i] = row[i];
    fg[0] = fg[1] = 'C';
  }
  // Grows the range both ways from the cell until it meets a blank or the end of the row: in "04
  // LEFT04", column 4 gives a = 3 and b = 9, hence "LEFT04". A blank, a cell past the row's text
  // or one outside the grid gives an empty string, which CanCopyAt turns into "nothing to copy".
  std::string WordAt(dbgwin::Cell c) const {
    if (!InGrid(c.col, c.line)) return std::string();
    const std::string& row = m_rows[static_cast<size_t>(c.line)];
    if (static_cast<size_t>(c.col) >= row.size() || row[c.col] == ' ') return std::string();
    size_t a = static_cast<size_t>(c.col), b = a;
    while (a > 0 && row[a - 1] != ' ') --a;
    while (b < row.size() && row[b] != ' ') ++b;
    return row.substr(a, b - a);
  }
  uint32_t CanCopyAt(dbgwin::Cell c) override { return WordAt(c).empty() ? 0u : uint32_t{dbgwin::DDF_TEXT}; }
  void CopyAt(dbgwin::Cell c, dbgwin::CDropData& item) override {
    item.m_text = WordAt(c);
    item.m_present = dbgwin::DDF_TEXT;
  }
  uint32_t CanPasteAt(dbgwin::Cell c) override { return InGrid(c.col, c.line) ? uint32_t{dbgwin::DDF_TEXT} : 0u; }
  // Overwrites rather than inserts, after padding a short row with blanks up to the column.
  // "LEFT04" dropped at column 3 of "06 RIGHT06" replaces six of the seven characters there and
  // leaves "06 LEFT046", which is why the test compares only the start of the row. Where fewer
  // characters are left than the item has, the row grows.
  void PasteAt(dbgwin::Cell c, const dbgwin::CDropData& item) override {
    std::string& row = m_rows[static_cast<size_t>(c.line)];
    if (row.size() < static_cast<size_t>(c.col)) row.resize(static_cast<size_t>(c.col), ' ');
    row.replace(static_cast<size_t>(c.col), std::min(item.m_text.size(), row.size() - c.col), item.m_text);
    Repaint(true);
  }
  std::vector<std::string> m_rows;
};

class DemoServices : public dbgwin_wx::WindowApp {
 public:
  // Nothing is evaluated here: the one known expression gets a fixed answer, matched against the
  // whole line, so "? 1+2|QQ|" is echoed but has no result.
  void ExecuteCommand(const std::string& line) override {
    PrintConsole("> %s\n", line.c_str());
    if (line == "? 1+2") PrintConsole(" * Result : (0003)h\n");
    if (line.rfind("LOAD ", 0) == 0) {
      CDialogCommand command(line, 0);
      // Two tokens are the command word and one name. A name that fell apart at a blank would give
      // more, and "?" then shows up in the state instead of a path that looks right.
      loaded = command.TokenCount() == 2 ? command.m_astrTokens[1] : std::string("?");
    }
  }
  std::string loaded;
};

// The canvas keeps a reference to the pane and still calls it in its destructor, so the pane has
// to outlive the window. The window pointer owns nothing; pane and view live on the heap, so their
// addresses hold when this struct is moved.
struct PaneWindow {
  std::unique_ptr<NotePane> pane;
  std::unique_ptr<dbgwin::CViewBas> view;
  dbgwin_wx::PaneView* window = nullptr;
};

class ClipboardOwner : public wxApp {
 public:
  explicit ClipboardOwner(std::string file) : m_file(std::move(file)) {}
  bool OnInit() override {
    std::ifstream in(m_file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Placed at y 700, where the demo's 700 pixel high frame ends, to stay clear of the panes the
    // test clicks on.
    m_frame = new wxFrame(nullptr, wxID_ANY, "clipboard owner", wxPoint(900, 700), wxSize(50, 30));
    m_frame->Show();
    dbgwin_wx::SystemClipboard clipboard;
    const bool ok = clipboard.SetText(text.str());
    std::printf("%s\n", ok ? "owned" : "failed");
    // Standard output is buffered when it goes to a log, and the test waits for the word "owned"
    // there while this program keeps running; without the flush it could wait until the timeout.
    std::fflush(stdout);
    return ok;
  }

 private:
  std::string m_file;
  wxFrame* m_frame = nullptr;
};

class DemoApp : public wxApp, public gui::IShellClient {
 public:
  bool OnInit() override {
    gui::ReportToolkitAssertsOnStderr();
    m_frame = new wxFrame(nullptr, wxID_ANY, "windows demo", wxPoint(0, 0), wxSize(1000, 700));
    m_client = new gui::MdiClient(m_frame);
    m_frame->Show();
    m_services.MeasureOn(m_frame);
    m_services.Follower().SetFrame(m_frame);
    m_left = OpenPane("LEFT", wxRect(10, 10, 420, 300));
    m_right = OpenPane("RIGHT", wxRect(450, 10, 420, 300));
    auto* user = new gui::MdiChild(m_client, "USER", wxRect(10, 330, 860, 300));
    m_user = new dbgwin_wx::UserWindow(user, m_services, TheConsole());
    user->SetContent(m_user);
    m_user->Output()->SetName("output");
    m_user->CommandLine()->SetName("command");
    m_left.window->Canvas()->AcceptFiles([this](const std::vector<std::string>& paths) {
      m_user->View().DropFiles(paths);
    });
    m_shell = std::make_unique<gui::AppShell>(*this);
    m_shell->SetWheelArea(m_client);
    m_shell->Start();
    // Records arrive through this loop and not as user input, so an idle pass is asked for
    // afterwards; a canvas takes its changed rows only in such a pass.
    m_loop.SetAfterCallback([this] { m_shell->WakeIdle(); });
    m_desktop = std::make_unique<platform::Desktop>(platform::SessionFolder());
    std::string error;
    // Created last, because the test sends its first "state" as soon as it finds the endpoint, and
    // WriteState reads the panes, the USER window and the services without checking that they
    // exist.
    m_endpoint = m_desktop->CreateEndpoint(
        kDemoClass, "windows demo", m_loop,
        [this](const platform::WindowMessage& m) -> int64_t {
          // The sender gets 1 only for a record that was carried out; the test takes any other
          // answer to "state" as no state and asks again.
          if (!m.has_copy_data || m.copy_kind != 0) return 0;
          return Run(m.copy_data) ? 1 : 0;
        },
        &error);
    if (!m_endpoint) {
      std::fprintf(stderr, "windows_demo: no endpoint: %s\n", error.c_str());
      return false;
    }
    return true;
  }
  int OnExit() override {
    // The endpoint goes first, so no further record can reach the handler once the shell has
    // stopped.
    m_endpoint.reset();
    if (m_shell) m_shell->Stop();
    return 0;
  }

  int Idle(int count) override {
    int more = 0;
    // Both views get their turn on every pass, as |= does not stop at the first one that wants
    // more; a nonzero result from either is passed on.
    for (PaneWindow* p : {&m_left, &m_right}) more |= p->view->OnIdle(count);
    return more;
  }
  bool Timer() override { return false; }
  bool FilterInput(gui::InputKind, int) override { return false; }
  bool MiddleButtonDown(int x, int y) override { return m_wheel.OnMiddleButtonDown(x, y); }

 private:
  PaneWindow OpenPane(const std::string& name, const wxRect& rect) {
    PaneWindow p;
    p.pane = std::make_unique<NotePane>(m_services, name);
    p.view = std::make_unique<dbgwin::CViewBas>(m_services);
    auto* child = new gui::MdiChild(m_client, wxString::FromUTF8(name), rect);
    p.window = new dbgwin_wx::PaneView(child, m_services, *p.view, *p.pane, 2900);
    p.window->Canvas()->SetName(name);
    child->SetContent(p.window);
    // The Edit keys of a pane go to its view.
    p.window->Canvas()->Bind(wxEVT_KEY_DOWN, [this, view = p.view.get()](wxKeyEvent& e) {
      // A handler bound later runs first, so this one sees the key before the canvas does. The two
      // shortcuts end here; other keys, Ctrl+Shift+C among them, are skipped on to the canvas's
      // own handler.
      if (e.GetModifiers() == wxMOD_CONTROL && e.GetKeyCode() == 'C') return view->Copy();
      if (e.GetModifiers() == wxMOD_CONTROL && e.GetKeyCode() == 'V') {
        m_services.Clipboard().Intake();
        return view->Paste();
      }
      e.Skip();
    });
    return p;
  }

  bool Run(const std::string& record) {
    // The text ends at the record's first zero.
    const std::string line = record.substr(0, record.find('\0'));
    // Only the first blank separates, so "drop /t/a b.elf" keeps "/t/a b.elf" whole. Without a
    // blank the entire line is the word and the argument is empty.
    const size_t blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    const std::string arg = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    if (word == "state") return WriteState(arg);
    // A file dropped on a pane, as the drop target hands it on.
    if (word == "drop") return m_user->View().DropFiles({arg}), true;
    return false;
  }

  // Gives the client area in screen coordinates as "x y width height", which the test needs to aim
  // the pointer: a cell's centre is x + col * cellWidth + cellWidth / 2, and likewise for the row.
  static std::string Rect(wxWindow* w) {
    const wxPoint p = w->ClientToScreen(wxPoint(0, 0));
    const wxSize size = w->GetClientSize();
    return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(size.x) + " " +
           std::to_string(size.y);
  }

  // Writes beside the target and renames at the end, so a reader finds either no file or a
  // complete one. Each line is a key, a blank and the value; a reader splitting at the first blank
  // keeps the blanks inside a pane's row.
  bool WriteState(const std::string& path) {
    std::ofstream out(path + ".tmp", std::ios::binary);
    for (const auto& [name, p] : {std::pair<const char*, PaneWindow*>{"LEFT", &m_left}, {"RIGHT", &m_right}}) {
      out << name << ".origin " << p->pane->m_ptOrigin.line << "\n";
      out << name << ".visible " << p->pane->m_nVisibleLines << "\n";
      out << name << ".rect " << Rect(p->window->Canvas()) << "\n";
      for (size_t i = 0; i < p->pane->m_rows.size(); ++i) out << name << "." << i << " " << p->pane->m_rows[i] << "\n";
    }
    out << "cell " << m_services.Metrics().cellWidth << " " << m_services.Metrics().cellHeight << "\n";
    out << "command.rect " << Rect(m_user->CommandLine()) << "\n";
    out << "output.rect " << Rect(m_user->Output()) << "\n";
    const wxString command = m_user->CommandLine()->GetValue();
    out << "user.command " << command.utf8_string() << "\n";
    // Counts the bytes in the model's own string, whereas the line above reports what the control
    // shows.
    out << "user.command.length " << m_user->View().CommandLine().m_strText.size() << "\n";
    out << "user.lines " << m_user->View().Output().LineCount() << "\n";
    const std::string text = m_user->View().Output().Text();
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) out << "user.out " << l << "\n";
    // The focus may sit on a window inside one of the four named ones, so the search climbs
    // through the parents to the first known name. It reports "none" when it runs out of parents
    // or no window of this program has the focus.
    wxWindow* focus = wxWindow::FindFocus();
    while (focus != nullptr && focus->GetName() != "LEFT" && focus->GetName() != "RIGHT" &&
           focus->GetName() != "output" && focus->GetName() != "command") {
      focus = focus->GetParent();
    }
    out << "focus " << (focus != nullptr ? focus->GetName().utf8_string() : std::string("none")) << "\n";
    out << "mark " << (m_wheel.Running() ? 1 : 0) << "\n";
    out << "loaded " << m_services.loaded << "\n";
    // Closing flushes the text, so it has to come before the rename.
    out.close();
    return std::rename((path + ".tmp").c_str(), path.c_str()) == 0;
  }

  // Declared before the panes and views that are built on it, so it is destroyed after them.
  DemoServices m_services;
  wxFrame* m_frame = nullptr;
  gui::MdiClient* m_client = nullptr;
  PaneWindow m_left, m_right;
  dbgwin_wx::UserWindow* m_user = nullptr;
  dbgwin_wx::WheelMarkController m_wheel;
  std::unique_ptr<gui::AppShell> m_shell;
  gui::WxEventLoop m_loop;
  std::unique_ptr<platform::Desktop> m_desktop;
  // Declared after the loop and the desktop it was created with, so it is destroyed before either.
  std::unique_ptr<platform::WindowEndpoint> m_endpoint;
};

}  // namespace

int main(int argc, char** argv) {
  wxApp* app = nullptr;
  if (argc == 3 && std::string(argv[1]) == "--own-clipboard") {
    app = new ClipboardOwner(argv[2]);
  } else {
    app = new DemoApp;
  }
  // The application object is set by hand because its class depends on the arguments; wxEntry then
  // uses this instance and deletes it at the end. Neither OnInit calls the base version, which
  // would parse the command line and reject "--own-clipboard" as unknown.
  wxApp::SetInstance(app);
  return wxEntry(argc, argv);
}
