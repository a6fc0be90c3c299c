// The cell canvas drawn in this process on a private Xvfb display: what its
// composed frame shows after rows change, shrink, change colour, and where a
// row falls back to the toolkit's text drawing.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gui/cell_canvas.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

// The font library keeps its caches for the life of the process; the leak
// checker of a sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class CellCanvasDrawn : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_temp = new testing_support::TempFolder;
    s_display = new testing_gui::XvfbDisplay(s_temp->Path());
    if (!s_display->Ok()) return;
    for (const std::string& entry : s_display->Environment()) {
      const size_t eq = entry.find('=');
      if (eq != std::string::npos) setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    wxApp::SetInstance(new wxApp);
    static char name[] = "cell_canvas_test";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    s_started = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
  }
  static void TearDownTestSuite() {
    if (s_started) wxEntryCleanup();
    delete s_display;
    delete s_temp;
  }

  void SetUp() override {
    ASSERT_TRUE(s_display->Ok()) << s_display->Error();
    ASSERT_TRUE(s_started);
    for (wxColour& c : palette_) c = *wxBLACK;
    palette_[9] = wxColour(0, 0, 0xFF);          // 'J'
    palette_[10] = wxColour(0, 0xC0, 0);         // 'K'
    palette_[15] = wxColour(0xFF, 0xFF, 0xFF);   // 'P'
    palette_[18] = wxColour(0xFF, 0xFB, 0xF0);   // 'S', the pane's background below
    frame_ = new wxFrame(nullptr, wxID_ANY, "cells", wxPoint(0, 0), wxSize(500, 300));
    canvas_ = new gui::CellCanvas(frame_, palette_, gui::MakeCellFont(0));
    canvas_->SetSize(0, 0, 400, 200);
    canvas_->SetBackgroundLetter('S');
    frame_->Show();
    wxYield();
  }
  void TearDown() override {
    if (frame_ != nullptr) frame_->Destroy();
    wxYield();
  }

  static gui::CellRow Row(const std::string& text, char fg, const std::string& bg) {
    gui::CellRow row;
    row.text = text;
    row.fg = std::string(text.size(), fg);
    row.bg = bg;
    return row;
  }
  // Draws the canvas into a fresh bitmap of its client size.
  wxImage Draw() {
    wxBitmap bitmap(canvas_->GetClientSize());
    {
      wxMemoryDC dc(bitmap);
      canvas_->Draw(dc);
    }
    return bitmap.ConvertToImage();
  }
  // The colour in the middle of a cell's lower-left corner: no glyph ink.
  wxColour Cell(const wxImage& image, int column, int row) const {
    const wxRect r = canvas_->CellRect(column, row);
    const int x = r.x + 1, y = r.y + r.height - 1;
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
  }
  // How many pixels of a cell differ from its background colour.
  int Ink(const wxImage& image, int column, int row) const {
    const wxRect r = canvas_->CellRect(column, row);
    const wxColour paper = Cell(image, column, row);
    int ink = 0;
    for (int y = r.y; y < r.y + r.height; ++y) {
      for (int x = r.x; x < r.x + r.width; ++x) {
        ink += wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) != paper;
      }
    }
    return ink;
  }

  static testing_support::TempFolder* s_temp;
  static testing_gui::XvfbDisplay* s_display;
  static bool s_started;
  gui::Palette palette_;
  wxFrame* frame_ = nullptr;
  gui::CellCanvas* canvas_ = nullptr;
};

testing_support::TempFolder* CellCanvasDrawn::s_temp = nullptr;
testing_gui::XvfbDisplay* CellCanvasDrawn::s_display = nullptr;
bool CellCanvasDrawn::s_started = false;

const wxColour kBlue(0, 0, 0xFF), kGreen(0, 0xC0, 0), kWhite(0xFF, 0xFF, 0xFF),
    kPaper(0xFF, 0xFB, 0xF0);

TEST_F(CellCanvasDrawn, RowsThatChangeShrinkOrChangeColourAreDrawnAfresh) {
  canvas_->SetRows({Row("ABCDEFGH", 'A', "JJJJPPPP"), Row("W   ", 'A', "PPPP")});
  wxImage image = Draw();
  EXPECT_EQ(Cell(image, 0, 0), kBlue);
  EXPECT_EQ(Cell(image, 5, 0), kWhite);
  EXPECT_EQ(Cell(image, 9, 0), kPaper);  // past the text
  EXPECT_GT(Ink(image, 0, 1), 0);        // a glyph is drawn
  EXPECT_EQ(Ink(image, 1, 1), 0);        // a blank is not
  EXPECT_EQ(Cell(image, 0, 2), kPaper);  // below the rows

  // Only some cells change; the row gets shorter; the second row goes.
  canvas_->SetRows({Row("ABK", 'A', "JKJ")});
  image = Draw();
  EXPECT_EQ(Cell(image, 0, 0), kBlue);
  EXPECT_EQ(Cell(image, 1, 0), kGreen);
  for (int column : {3, 5, 7}) EXPECT_EQ(Cell(image, column, 0), kPaper) << column;
  EXPECT_EQ(Cell(image, 0, 1), kPaper);
  EXPECT_EQ(Ink(image, 0, 1), 0);

  // The same rows with another palette colour: drawn in the new colour.
  palette_[9] = wxColour(0x80, 0, 0);
  image = Draw();
  EXPECT_EQ(Cell(image, 0, 0), wxColour(0x80, 0, 0));
  EXPECT_EQ(Cell(image, 1, 0), kGreen);

  // A lower-case background letter leaves the pane's background.
  canvas_->SetRows({Row("AB", 'A', "Kk")});
  image = Draw();
  EXPECT_EQ(Cell(image, 0, 0), kGreen);
  EXPECT_EQ(Cell(image, 1, 0), kPaper);
}

TEST_F(CellCanvasDrawn, ARowWithADoubleByteCharacterIsDrawnByTheToolkit) {
  canvas_->SetLeadByteTest([](unsigned char b) { return b >= 0x81 && b <= 0x9F; });
  const std::string wide = std::string("AB") + '\x82' + '\xA0' + "CD";
  canvas_->SetRows({Row("PLAIN", 'A', "KKKKK"), Row(wide, 'A', "JJJJJJ")});
  wxImage image = Draw();
  EXPECT_EQ(Cell(image, 0, 0), kGreen);
  EXPECT_EQ(Cell(image, 0, 1), kBlue);
  EXPECT_EQ(Cell(image, 5, 1), kBlue);
  EXPECT_EQ(Cell(image, 7, 1), kPaper);
  // Back to single bytes: the composed row replaces the toolkit's.
  canvas_->SetRows({Row("PLAIN", 'A', "KKKKK"), Row("XY", 'A', "KK")});
  image = Draw();
  EXPECT_EQ(Cell(image, 0, 1), kGreen);
  EXPECT_EQ(Cell(image, 4, 1), kPaper);
}

// A row source's rows that change are painted again on the screen, whole:
// every pixel line of the row, and the others stay as they were.
TEST_F(CellCanvasDrawn, ChangedRowsOfTheRowSourceReachTheScreenWhole) {
  std::vector<gui::CellRow> source = {Row("AAAA", 'A', "JJJJ"), Row("BBBB", 'A', "JJJJ"), Row("CCCC", 'A', "JJJJ")};
  int asked = 0;
  canvas_->SetRowSource([&](std::vector<gui::CellRow>& rows) {
    ++asked;
    rows = source;
  });
  canvas_->RowsChanged();
  const wxPoint origin = canvas_->ClientToScreen(wxPoint(0, 0));
  // The first and last pixel lines of a cell, on the screen.
  const auto lines = [&](int column, int row, testing_gui::Rgb colour) {
    testing_gui::Image image;
    if (!s_display->Grab(image)) return false;
    const wxRect r = canvas_->CellRect(column, row);
    const int x = origin.x + r.x + 1;
    return image.Near(x, origin.y + r.y, colour, 2) && image.Near(x, origin.y + r.y + r.height - 1, colour, 2);
  };
  const testing_gui::Rgb blue{0, 0, 0xFF}, green{0, 0xC0, 0};
  const auto shows = [&](auto test) {
    for (int i = 0; i < 300; ++i) {
      wxYield();
      if (test()) return true;
      wxMilliSleep(50);
    }
    return false;
  };
  // Column 1: the frame's rounded corner reaches into the first cell.
  ASSERT_TRUE(shows([&] { return lines(1, 0, blue) && lines(1, 2, blue); }));
  const int before = asked;
  source[1] = Row("BBBB", 'A', "KKKK");
  canvas_->RowsChanged();
  canvas_->RowsChanged();  // asked once for both
  EXPECT_TRUE(shows([&] { return lines(1, 1, green); }));
  EXPECT_TRUE(lines(1, 0, blue));
  EXPECT_TRUE(lines(1, 2, blue));
  EXPECT_EQ(asked - before, 1);
}

}  // namespace
