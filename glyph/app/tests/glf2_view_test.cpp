// The editing view in this process on a private Xvfb display: its own scroll
// bars (ranges, pages, line and page steps, the thumb dragged with the
// mouse, the wheel), scrolling while a drag leaves the window, and the
// clipping-area dialog of a free tile mode on a small chip of the test's own.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "glyph/app/glf_dialogs.h"
#include "glyph/app/glf_view.h"
#include "glyph/chipdb/zcd_script.h"
#include "glyph/doc/dot_map.h"
#include "glyph/edit/commands.h"
#include "testing/gui/in_process_toolkit.h"
#include "testing/temp_folder.h"

// The font library keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using testing_gui::Image;
using testing_gui::Rgb;

constexpr int kTimeoutMs = 30000;
const Rgb kOutline{166, 201, 240};
const Rgb kBlack{0, 0, 0};

// Runs the toolkit until `test` holds or the time is up.
bool PumpUntil(const std::function<bool()>& test, int timeout_ms = kTimeoutMs) {
  return testing_gui::WaitUntil(
      [&] {
        wxTheApp->Yield(true);
        return test();
      },
      timeout_ms);
}

class Glf2View : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_temp = new testing_support::TempFolder;
    s_toolkit = new testing_gui::InProcessToolkit(s_temp->Path(), "glf2_view_test");
    s_display = &s_toolkit->Display();
  }
  static void TearDownTestSuite() {
    delete s_toolkit;
    delete s_temp;
  }

  void SetUp() override {
    ASSERT_TRUE(s_toolkit->Ok()) << s_toolkit->Error();
    app_.db = &db_;
  }
  void TearDown() override {
    // The views go before their document.
    delete frame_;
    wxTheApp->Yield(true);
    doc_.reset();
  }

  void LoadScript(const std::string& path) {
    std::vector<std::string> messages;
    chipdb::ZcdOptions options;
    options.messages = [&](const std::string& m) { messages.push_back(m); };
    ASSERT_TRUE(chipdb::LoadZcdScript(db_, path, options));
    ASSERT_TRUE(messages.empty()) << messages.front();
    ASSERT_FALSE(db_.chips.empty());
  }
  // A frame at the screen's corner holding one view of a new document of
  // the first chip, `w` x `h` pixels.
  void Open(int w, int h, glyph::GlfViewHost host = {}) {
    doc_ = std::make_unique<glyph::CGlfDoc>(app_);
    ASSERT_TRUE(doc_->SetupForChip(db_.chips[0].get(), true));
    host.clip = &clip_;
    frame_ = new wxFrame(nullptr, wxID_ANY, "view", wxPoint(0, 0), wxSize(w + 40, h + 40));
    // On a panel, so that the frame does not size the view to its own client.
    auto* panel = new wxPanel(frame_);
    view_ = new glyph::GlfView(panel, *doc_, host);
    view_->SetSize(10, 10, w, h);
    frame_->Show();
    ASSERT_TRUE(PumpUntil([&] { return view_->IsShownOnScreen() && view_->GetScreenPosition().y >= 0; }));
    ASSERT_TRUE(PumpUntil([&] { return view_->GetSize() == wxSize(w, h); }));
  }
  // The screen point of a client point of the view.
  wxPoint Screen(int x, int y) const { return view_->ClientToScreen(wxPoint(x, y)); }
  bool ScreenIs(int x, int y, Rgb colour) {
    wxPoint p = Screen(x, y);
    return PumpUntil([&] {
      Image image;
      return s_display->Grab(image) && image.Near(p.x, p.y, colour, 2);
    });
  }
  bool Xdotool(const std::vector<std::string>& args) { return s_display->Xdotool(args); }
  bool MoveTo(const wxPoint& p) { return Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)}); }
  void Shot(const std::string& name) { s_display->SavePng(testing_gui::ArtefactPath(name + ".png")); }
  void Scroll(wxEventType type, int orientation, int position = 0) {
    wxScrollWinEvent event(type, position, orientation);
    event.SetEventObject(view_);
    view_->GetEventHandler()->ProcessEvent(event);
  }
  // What the bar shows, against the view's own position and page.
  void ExpectBarsFollow(const char* when) {
    SCOPED_TRACE(when);
    const glyph::ViewScroll& s = view_->Scrolling();
    for (auto [orientation, axis] : {std::pair{wxHORIZONTAL, &s.x}, std::pair{wxVERTICAL, &s.y}}) {
      if (!axis->bar) {
        // Hidden: nothing to scroll.
        EXPECT_LE(view_->GetScrollRange(orientation), view_->GetScrollThumb(orientation));
        EXPECT_EQ(axis->pos, 0);
        continue;
      }
      EXPECT_EQ(view_->GetScrollRange(orientation), axis->BarRange());
      EXPECT_EQ(view_->GetScrollThumb(orientation), axis->BarPage());
      EXPECT_EQ(view_->GetScrollPos(orientation), axis->BarPos());
    }
  }

  static testing_support::TempFolder* s_temp;
  static testing_gui::InProcessToolkit* s_toolkit;
  static testing_gui::XvfbDisplay* s_display;
  chipdb::CChipDatabase db_;
  glyph::GlfAppContext app_;
  glyph::TransferBlock clip_;
  std::unique_ptr<glyph::CGlfDoc> doc_;
  wxFrame* frame_ = nullptr;
  glyph::GlfView* view_ = nullptr;
};

testing_support::TempFolder* Glf2View::s_temp = nullptr;
testing_gui::InProcessToolkit* Glf2View::s_toolkit = nullptr;
testing_gui::XvfbDisplay* Glf2View::s_display = nullptr;

TEST_F(Glf2View, TheBarsStepThePageAndLinesAndTheViewDrawsWhereTheyStand) {
  LoadScript(QENTRA_GLF2_DB_DIR "/TQ71F000.ZCD");
  Open(480, 300);
  const glyph::ViewScroll& s = view_->Scrolling();
  // At x4 the 128 fonts fit across but not down.
  EXPECT_FALSE(s.x.bar);
  EXPECT_TRUE(s.y.bar);
  EXPECT_EQ(s.y.total, view_->Model().TotalHeight());
  EXPECT_EQ(s.y.page, view_->GetClientSize().y);
  ExpectBarsFollow("x4");
  // At x8 neither way fits.
  view_->RunCommand(glyph::kCmdMagnification + 3);
  ASSERT_TRUE(PumpUntil([&] { return view_->GetClientSize().x < 480 && view_->GetClientSize().y < 300; }));
  EXPECT_TRUE(s.x.bar && s.y.bar);
  EXPECT_EQ(s.x.total, 16 * view_->Model().cell_w + 1);
  EXPECT_EQ(s.x.page, view_->GetClientSize().x);
  EXPECT_EQ(s.y.page, view_->GetClientSize().y);
  ExpectBarsFollow("x8");

  Scroll(wxEVT_SCROLLWIN_LINEDOWN, wxVERTICAL);
  EXPECT_EQ(s.y.pos, 20);
  Scroll(wxEVT_SCROLLWIN_PAGEDOWN, wxVERTICAL);
  EXPECT_EQ(s.y.pos, 20 + s.y.page);
  Scroll(wxEVT_SCROLLWIN_LINEUP, wxVERTICAL);
  EXPECT_EQ(s.y.pos, s.y.page);
  Scroll(wxEVT_SCROLLWIN_BOTTOM, wxHORIZONTAL);
  EXPECT_EQ(s.x.pos, s.x.total - s.x.page);
  Scroll(wxEVT_SCROLLWIN_PAGEUP, wxHORIZONTAL);
  EXPECT_EQ(s.x.pos, s.x.total - 2 * s.x.page);
  Scroll(wxEVT_SCROLLWIN_TOP, wxHORIZONTAL);
  EXPECT_EQ(s.x.pos, 0);
  ExpectBarsFollow("stepped");

  // The thumb put so that the second row's top edge stands 40 pixels down.
  const int cell_h = view_->Model().cell_h;
  Scroll(wxEVT_SCROLLWIN_THUMBTRACK, wxVERTICAL, cell_h - 40);
  Scroll(wxEVT_SCROLLWIN_THUMBRELEASE, wxVERTICAL, cell_h - 40);
  EXPECT_EQ(s.y.pos, cell_h - 40);
  ExpectBarsFollow("thumb");
  EXPECT_TRUE(ScreenIs(3, 40, kOutline));
  EXPECT_TRUE(ScreenIs(3, 42, kBlack));
  Shot("scrolled-x8");

  // Back at x4 the position keeps its share of the grid.
  const int before = s.y.pos, total_before = s.y.total;
  view_->RunCommand(glyph::kCmdMagnification + 2);
  EXPECT_EQ(s.y.pos, before * s.y.total / total_before);
  ExpectBarsFollow("x4 again");
}

TEST_F(Glf2View, TheThumbDraggedAndTheWheelTurnedScrollTheView) {
  LoadScript(QENTRA_GLF2_DB_DIR "/TQ71F000.ZCD");
  Open(400, 300);
  view_->RunCommand(glyph::kCmdMagnification + 3);
  const glyph::ViewScroll& s = view_->Scrolling();
  ASSERT_TRUE(PumpUntil([&] { return view_->GetClientSize().y < 300; }));
  wxSize client = view_->GetClientSize();

  // The wheel over the view: three lines a notch, back up again.
  ASSERT_TRUE(MoveTo(Screen(client.x / 2, client.y / 2)));
  ASSERT_TRUE(Xdotool({"click", "5"}));
  EXPECT_TRUE(PumpUntil([&] { return s.y.pos == 60; })) << s.y.pos;
  ASSERT_TRUE(Xdotool({"click", "4"}));
  EXPECT_TRUE(PumpUntil([&] { return s.y.pos == 0; })) << s.y.pos;
  // With the middle button held the wheel scrolls sideways.
  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  wheel.m_wheelRotation = -120;
  wheel.m_wheelDelta = 120;
  wheel.m_linesPerAction = 3;
  wheel.m_middleDown = true;
  view_->GetEventHandler()->ProcessEvent(wheel);
  EXPECT_EQ(s.x.pos, 60);
  EXPECT_EQ(s.y.pos, 0);
  ExpectBarsFollow("wheel");

  // The vertical bar's thumb, at the top of the bar beside the client area,
  // dragged down by the mouse.
  wxPoint thumb = Screen(client.x + (view_->GetSize().x - client.x) / 2, 8);
  ASSERT_TRUE(MoveTo(thumb));
  ASSERT_TRUE(Xdotool({"mousedown", "1"}));
  ASSERT_TRUE(MoveTo(thumb + wxPoint(0, 60)));
  ASSERT_TRUE(MoveTo(thumb + wxPoint(0, 120)));
  ASSERT_TRUE(Xdotool({"mouseup", "1"}));
  EXPECT_TRUE(PumpUntil([&] { return s.y.pos > 120; })) << s.y.pos;
  ASSERT_TRUE(PumpUntil([&] { return view_->GetScrollPos(wxVERTICAL) == s.y.BarPos(); }));
  Shot("thumb-dragged");
  // The thumb moved by its share of the bar, which is as long as the client
  // area is high: the view moved by the same share of the grid.
  const double share = static_cast<double>(s.y.pos) / s.y.total;
  EXPECT_NEAR(share * client.y, 120, 24) << s.y.pos;
  EXPECT_EQ(s.x.pos, 60);
}

TEST_F(Glf2View, ADragOutsideTheViewScrollsItByThePointersDistance) {
  LoadScript(QENTRA_GLF2_DB_DIR "/TQ71F000.ZCD");
  Open(400, 300);
  view_->RunCommand(glyph::kCmdMagnification + 3);
  const glyph::ViewScroll& s = view_->Scrolling();
  ASSERT_TRUE(PumpUntil([&] { return view_->GetClientSize().y < 300; }));
  const glyph::GlfViewModel& m = view_->Model();
  wxSize client = view_->GetClientSize();
  // A press on font 00's caption starts a font selection; the pointer then
  // stays 30 pixels below the view, so every tick scrolls 31 pixels.
  ASSERT_TRUE(MoveTo(Screen(10, m.cell_h - 6)));
  ASSERT_TRUE(Xdotool({"mousedown", "1"}));
  ASSERT_TRUE(PumpUntil([&] { return view_->HasCapture(); }));
  ASSERT_TRUE(MoveTo(Screen(m.cell_w / 2, client.y + 30)));
  ASSERT_TRUE(PumpUntil([&] { return s.y.pos >= 3 * 31; })) << s.y.pos;
  EXPECT_EQ(s.y.pos % 31, 0) << s.y.pos;
  EXPECT_EQ(s.x.pos, 0);
  // The selection follows the pointer over what has come into view.
  ASSERT_TRUE(Xdotool({"mouseup", "1"}));
  ASSERT_TRUE(PumpUntil([&] { return !view_->HasCapture(); }));
  EXPECT_EQ(m.sel.kind, glyph::SelectionKind::kFonts);
  EXPECT_EQ(m.sel.first, 0);
  EXPECT_GE(m.sel.last, 16);
  EXPECT_LE(m.sel.last, 16 * ((s.y.pos + client.y + 30) / m.cell_h));
  EXPECT_EQ(m.sel.last % 16, 0);
  ExpectBarsFollow("after the drag");
  Shot("auto-scrolled");

  // Past the end it stops there. The press is on the second row's caption.
  ASSERT_TRUE(MoveTo(Screen(10, 2 * m.cell_h - 6 - s.y.pos)));
  ASSERT_TRUE(Xdotool({"mousedown", "1"}));
  ASSERT_TRUE(PumpUntil([&] { return view_->HasCapture(); }));
  ASSERT_TRUE(MoveTo(Screen(client.x + 300, client.y + 300)));
  EXPECT_TRUE(PumpUntil([&] { return s.y.pos == s.y.Limit() && s.x.pos == s.x.Limit(); }))
      << s.x.pos << "," << s.y.pos;
  ASSERT_TRUE(Xdotool({"mouseup", "1"}));
  ASSERT_TRUE(PumpUntil([&] { return !view_->HasCapture(); }));
}

// A step machine run from the toolkit's timer, so that it can drive a modal
// dialog from inside its loop: each step is tried every 50 ms until it holds.
class Steps : public wxTimer {
 public:
  explicit Steps(std::vector<std::function<bool()>> steps) : m_steps(std::move(steps)) { Start(50); }
  void Notify() override {
    if (m_next < m_steps.size() && m_steps[m_next]()) ++m_next;
    if (m_next == m_steps.size()) Stop();
  }
  bool Done() const { return m_next == m_steps.size(); }

 private:
  std::vector<std::function<bool()>> m_steps;
  size_t m_next = 0;
};

wxDialog* FindDialog(const wxString& title) {
  for (wxWindow* w : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(w);
    if (dialog && dialog->GetTitle() == title && dialog->IsShown()) return dialog;
  }
  return nullptr;
}

TEST_F(Glf2View, TheClippingAreaDialogChoosesTheFreeTilesArea) {
  // Sixteen 8 x 8 fonts; the second edit mode cuts a free area of them.
  std::string path = s_temp->File("free.ZCD");
  {
    std::ofstream out(path);
    out << "BEGIN_CHIP\nFILE_FORMAT HEX16 0 7F\nID_STRING \"FREE\"\nFONT_CONFIG \"8 x 8\"\n"
        << "CONVERT 1/0/1/1/0 0 1 2 6 7 8 16 17 18 19\n";
    for (int f = 0; f < 16; ++f) out << "FONT " << std::hex << f << " \"F" << f << "\" 0/0/7/7\n";
    out << "EDIT_MODE \"Dots\"\nEDIT_MODE_END\nEDIT_MODE \"Free\"\nTILE FREE8X8\nEDIT_MODE_END\n"
        << "FONT_CONFIG_END\nDECLARE FREE8\nEND\n";
  }
  LoadScript(path);
  glyph::GlfViewHost host;
  wxDialog* seen = nullptr;
  std::string label_seen;
  host.area = [&](int columns, int rows, glyph::PixelRect area) {
    EXPECT_EQ(columns, 8);
    EXPECT_EQ(rows, 8);
    return glyph::RunAreaDialog(frame_, columns, rows, area);
  };
  Open(400, 300, host);
  // Dot (1, 2) of font 0 set, so that the tile shows it in its corner.
  glyph::WriteDot(*doc_, nullptr, db_.chips[0]->font_configs[0], 0, 1, 2, 1);

  wxWindow* grid = nullptr;
  auto cell = [&](int column, int row) {
    wxSize size = grid->GetClientSize();
    return grid->ClientToScreen(wxPoint(size.x * (2 * column + 1) / 16, size.y * (2 * row + 1) / 16));
  };
  auto label = [&] { return static_cast<wxStaticText*>(seen->FindWindow(1011))->GetLabel().utf8_string(); };
  Steps steps({
      [&] {
        seen = FindDialog("Clipping Area");
        if (seen) grid = seen->FindWindow(1010);
        return seen && grid && grid->IsShownOnScreen();
      },
      [&] {
        // The whole grid to start with, as no dots are selected.
        label_seen = label();
        // A drag from cell (5, 6) up to (1, 2) chooses the area between them.
        return MoveTo(cell(5, 6)) && Xdotool({"mousedown", "1"}) && MoveTo(cell(3, 4)) && MoveTo(cell(1, 2)) &&
               Xdotool({"mouseup", "1"});
      },
      [&] { return label() == "(1,2)-(5,6)"; },
      [&] {
        Shot("clipping-area");
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(seen->FindWindow(wxID_OK));
        seen->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
        return true;
      },
  });
  // Should the dialog never show its area, it is cancelled rather than hung.
  wxTimer guard;
  guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (wxDialog* d = FindDialog("Clipping Area")) d->EndModal(wxID_CANCEL);
  });
  guard.StartOnce(kTimeoutMs);
  EXPECT_TRUE(view_->RunCommand(glyph::kCmdEditMode + 1));
  guard.Stop();
  EXPECT_TRUE(steps.Done());
  EXPECT_EQ(label_seen, "(0,0)-(7,7)");
  const glyph::GlfViewModel& m = view_->Model();
  EXPECT_EQ(m.s.mode, 1);
  EXPECT_EQ(m.s.clip_left, 1);
  EXPECT_EQ(m.s.clip_top, 2);
  EXPECT_EQ(m.s.clip_right, 6);
  EXPECT_EQ(m.s.clip_bottom, 7);
  // Tiles of 5 x 5 dots; font 0's dot (1, 2) is the first tile's corner.
  EXPECT_EQ(m.cell_w, 5 * m.dot);
  EXPECT_EQ(m.cell_h, 5 * m.dot);
  EXPECT_TRUE(ScreenIs(m.dot / 2 + 1, m.dot / 2 + 1, {255, 255, 255}));
  EXPECT_TRUE(ScreenIs(m.dot + m.dot / 2 + 1, m.dot / 2 + 1, kBlack));
  Shot("free-tiles");

  // Cancel leaves the mode and its area as they were.
  view_->RunCommand(glyph::kCmdEditMode);
  Steps cancel({
      [&] { return (seen = FindDialog("Clipping Area")) != nullptr && seen->IsShownOnScreen(); },
      [&] {
        seen->EndModal(wxID_CANCEL);
        return true;
      },
  });
  guard.StartOnce(kTimeoutMs);
  EXPECT_FALSE(view_->RunCommand(glyph::kCmdEditMode + 1));
  guard.Stop();
  EXPECT_EQ(m.s.mode, 0);
}

}  // namespace
