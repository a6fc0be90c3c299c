// A small program on the window layer for its tests under Xvfb: a frame with
// our MDI area whose children are plain coloured panes. Other programs (the
// tests) steer it through its window endpoint with command records:
//   open TITLE RRGGBB | close TITLE | top TITLE | min TITLE | max TITLE |
//   restore TITLE | cascade | tile | tilev | state PATH | save PATH | load PATH |
//   cells TITLE (a cell canvas of numbered rows) | cellstate PATH (its top row)
// "state" writes one line per child, topmost first: title, state, screen x,
// y, width, height. "save" and "load" keep the placements in a file.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "gui/toolkit_asserts.h"
#include "gui/app_shell.h"
#include "gui/cell_canvas.h"
#include "gui/mdi_child.h"
#include "gui/mdi_client.h"
#include "gui/wx_event_loop.h"
#include "platform/desktop.h"
#include "platform/user_folders.h"

namespace {

constexpr const char* kDemoClass = "QentraGuiDemoClass";

const char* StateName(gui::ShowState s) {
  switch (s) {
    case gui::ShowState::kMinimised: return "min";
    case gui::ShowState::kMaximised: return "max";
    default: return "normal";
  }
}

class DemoApp : public wxApp, public gui::IShellClient {
 public:
  bool OnInit() override {
    gui::ReportToolkitAssertsOnStderr();
    m_frame = new wxFrame(nullptr, wxID_ANY, "gui demo", wxPoint(0, 0), wxSize(900, 650));
    m_client = new gui::MdiClient(m_frame);
    m_frame->Show();
    m_shell = std::make_unique<gui::AppShell>(*this);
    m_shell->SetWheelArea(m_client);
    m_shell->Start();
    m_loop.SetAfterCallback([this] { m_shell->WakeIdle(); });
    m_desktop = std::make_unique<platform::Desktop>(platform::SessionFolder());
    std::string error;
    m_endpoint = m_desktop->CreateEndpoint(
        kDemoClass, "gui demo", m_loop,
        [this](const platform::WindowMessage& m) -> int64_t {
          if (!m.has_copy_data || m.copy_kind != 0) return 0;
          return Run(m.copy_data) ? 1 : 0;
        },
        &error);
    if (!m_endpoint) {
      std::fprintf(stderr, "gui_demo: no endpoint: %s\n", error.c_str());
      return false;
    }
    return true;
  }

  int OnExit() override {
    m_endpoint.reset();
    if (m_shell) m_shell->Stop();
    return 0;
  }

  int Idle(int) override { return 0; }
  bool Timer() override { return false; }
  bool FilterInput(gui::InputKind, int) override { return false; }

 private:
  gui::MdiChild* Find(const std::string& title) {
    for (gui::MdiChild* c : m_client->ChildrenTopFirst()) {
      if (c->GetTitle().utf8_string() == title) return c;
    }
    return nullptr;
  }

  gui::MdiChild* Open(const std::string& title, const std::string& colour) {
    const int n = static_cast<int>(m_client->ChildrenTopFirst().size());
    auto* child = new gui::MdiChild(m_client, wxString::FromUTF8(title),
                                    wxRect(20 + 30 * n, 20 + 30 * n, 300, 200));
    auto* pane = new wxPanel(child);
    unsigned long rgb = std::stoul(colour, nullptr, 16);
    pane->SetBackgroundColour(wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    child->SetContent(pane);
    m_colours[title] = colour;
    return child;
  }

  // Rows "ROW n" from the top row on; the first four cells of each on blue
  // in even rows and on green in odd ones, so a probe tells a scroll by
  // an odd number of rows from none.
  void FillCells() {
    std::vector<gui::CellRow> rows;
    for (int i = 0; i < 20; ++i) {
      gui::CellRow row;
      row.text = "ROW " + std::to_string(m_nTop + i);
      row.fg = std::string(row.text.size(), 'A');
      row.bg = std::string(4, (m_nTop + i) % 2 == 0 ? 'J' : 'K') + std::string(row.text.size() - 4, 'P');
      rows.push_back(row);
    }
    m_canvas->SetRows(std::move(rows));
    m_canvas->SetVerticalScroll(m_nTop, 1, 100, 10);
  }

  bool OpenCells(const std::string& title) {
    auto* child = new gui::MdiChild(m_client, wxString::FromUTF8(title), wxRect(400, 200, 300, 250));
    for (int i = 0; i < gui::kPaletteSize; ++i) m_palette[i] = *wxBLACK;
    m_palette[9] = wxColour(0, 0, 0xFF);      // 'J'
    m_palette[10] = wxColour(0, 0xC0, 0);     // 'K'
    m_palette[15] = wxColour(0xFF, 0xFF, 0xFF);  // 'P'
    m_canvas = new gui::CellCanvas(child, m_palette, gui::MakeCellFont(0));
    child->SetContent(m_canvas);
    m_canvas->SetScrollHandler([this](int, wxEventType type, int position) {
      if (type == wxEVT_SCROLL_LINEUP) m_nTop = std::max(m_nTop - 1, 0);
      else if (type == wxEVT_SCROLL_LINEDOWN) m_nTop = std::min(m_nTop + 1, 90);
      else if (type == wxEVT_SCROLL_THUMBTRACK) m_nTop = position;
      FillCells();
    });
    FillCells();
    return true;
  }

  bool Run(const std::string& line) {
    std::istringstream in(line);
    std::string word, arg, arg2;
    in >> word >> arg >> arg2;
    gui::MdiChild* child = arg.empty() ? nullptr : Find(arg);
    if (word == "open") return Open(arg, arg2.empty() ? "FFFFFF" : arg2) != nullptr;
    if (word == "cells") return OpenCells(arg);
    if (word == "cellstate") {
      std::ofstream out(arg);
      out << m_nTop << '\n';
      return static_cast<bool>(out);
    }
    if (word == "cascade") return m_client->Cascade(), true;
    if (word == "tile") return m_client->Tile(true), true;
    if (word == "tilev") return m_client->Tile(false), true;
    if (word == "state") return WriteState(arg);
    if (word == "save") return Save(arg);
    if (word == "load") return Load(arg);
    if (child == nullptr) return false;
    if (word == "close") return child->RequestClose(), true;
    if (word == "top") return m_client->Activate(child, true), true;
    if (word == "min") return child->Minimise(), true;
    if (word == "max") return child->Maximise(), true;
    if (word == "restore") return child->Restore(), true;
    return false;
  }

  bool WriteState(const std::string& path) {
    std::ofstream out(path + ".new");
    for (gui::MdiChild* c : m_client->ChildrenTopFirst()) {
      const wxPoint p = c->GetScreenPosition();
      const wxSize s = c->GetSize();
      out << c->GetTitle().utf8_string() << ' ' << StateName(c->State()) << ' ' << p.x << ' '
          << p.y << ' ' << s.x << ' ' << s.y << '\n';
    }
    out.close();
    return std::rename((path + ".new").c_str(), path.c_str()) == 0;
  }

  bool Save(const std::string& path) {
    std::ofstream out(path);
    for (gui::MdiChild* c : m_client->ChildrenTopFirst()) {
      const gui::Placement p = c->GetPlacement();
      out << c->GetTitle().utf8_string() << ' ' << m_colours[c->GetTitle().utf8_string()] << ' '
          << static_cast<int>(p.state) << ' ' << p.normal.x << ' ' << p.normal.y << ' '
          << p.normal.w << ' ' << p.normal.h << ' ' << p.icon.x << ' ' << p.icon.y << '\n';
    }
    return static_cast<bool>(out);
  }

  bool Load(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::pair<std::string, std::pair<std::string, gui::Placement>>> rows;
    std::string title, colour;
    int state = 0;
    gui::Placement p;
    while (in >> title >> colour >> state >> p.normal.x >> p.normal.y >> p.normal.w >> p.normal.h >>
           p.icon.x >> p.icon.y) {
      p.state = static_cast<gui::ShowState>(state);
      rows.push_back({title, {colour, p}});
    }
    while (!m_client->ChildrenTopFirst().empty()) delete m_client->ChildrenTopFirst().front();
    // Bottom first, so the saved top window ends on top.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      gui::MdiChild* child = Open(it->first, it->second.first);
      child->SetPlacement(it->second.second);
    }
    return true;
  }

  wxFrame* m_frame = nullptr;
  gui::MdiClient* m_client = nullptr;
  std::unique_ptr<gui::AppShell> m_shell;
  gui::WxEventLoop m_loop;
  std::unique_ptr<platform::Desktop> m_desktop;
  std::unique_ptr<platform::WindowEndpoint> m_endpoint;
  std::map<std::string, std::string> m_colours;
  gui::Palette m_palette;
  gui::CellCanvas* m_canvas = nullptr;
  int m_nTop = 0;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(DemoApp);

int main(int argc, char** argv) {
  static_cast<void>(&wxGetApp);  // the toolkit's accessor, unused here
  return wxEntry(argc, argv);
}
