/*
 * Builds the editor's tool bar with its palette window and keeps both in step with the active
 * view. A click or a choice becomes a command queued to the target window as a menu event, so the
 * bar changes nothing in the view or document itself. State comes back through Update, which asks
 * the state callback about each button and compares the view's chip, configuration and mode with
 * those it remembers. The lists are refilled when these differ, and the palette repaints when its
 * own colours or pens do.
 */
#include "glyph/app/glf_toolbar.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/wrapsizer.h>
#include <wx/settings.h>

#include <algorithm>
#include <span>

#include "glyph/app/glf_view.h"
#include "glyph/edit/commands.h"
#include "glyph/edit/palette_layout.h"
#include "gui/menu_builder.h"
#include "gui/string_tables.h"

namespace glyph {

namespace {

constexpr int kButton = 24;  // a button's width on the bar
const wxSize kIcon(16, 16);

// A Colour keeps red in its lowest byte, then green, then blue: 0x0000FF is pure red.
wxColour ToWx(Colour c) { return wxColour(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF); }

// Draws the raised-outer, sunken-inner edge around `r`.
void BumpEdge(wxDC& dc, const wxRect& r) {
  const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_3DHIGHLIGHT);
  const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW);
  // Draws a one-pixel frame in two colours. Called with light and shadow, then one pixel further
  // in with the two swapped, it gives the double edge.
  auto frame = [&](wxRect q, const wxColour& top_left, const wxColour& bottom_right) {
    dc.SetPen(wxPen(top_left));
    dc.DrawLine(q.GetLeft(), q.GetBottom(), q.GetLeft(), q.GetTop());
    dc.DrawLine(q.GetLeft(), q.GetTop(), q.GetRight(), q.GetTop());
    dc.SetPen(wxPen(bottom_right));
    dc.DrawLine(q.GetRight(), q.GetTop(), q.GetRight(), q.GetBottom());
    // DrawLine leaves out its end point, so the line aims one pixel past the left edge to fill the
    // corner.
    dc.DrawLine(q.GetRight(), q.GetBottom(), q.GetLeft() - 1, q.GetBottom());
  };
  frame(r, light, shadow);
  frame(wxRect(r).Deflate(1), shadow, light);
}

// PixelRect's right and bottom lie one past the last pixel: left 2 and right 10 give a width of 8.
wxRect ToRect(const PixelRect& r) { return wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// The buttons' pictures, drawn rather than loaded so the bar needs no files.
// A checked button shows its picture on a pressed, highlighted ground.
wxBitmap Icon(int command, bool checked) {
  wxBitmap bitmap(kIcon);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(wxBrush(checked ? wxColour(200, 220, 250) : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  if (checked) {
    dc.SetPen(wxPen(wxColour(40, 80, 160)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, 16, 16);
  }
  const wxColour ink(32, 32, 32), paper(255, 255, 255), blue(0, 64, 192);
  auto page = [&](int x, int y, int w, int h) {
    dc.SetPen(wxPen(ink));
    dc.SetBrush(wxBrush(paper));
    dc.DrawRectangle(x, y, w, h);
  };
  auto arrow = [&](bool left) {
    dc.SetPen(wxPen(blue, 2));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawArc(left ? 13 : 3, 11, left ? 3 : 13, 11, 8, 11);
    dc.SetBrush(wxBrush(blue));
    dc.SetPen(wxPen(blue));
    int x = left ? 3 : 13;
    wxPoint head[] = {{x - 3, 9}, {x + 3, 9}, {x, 13}};
    dc.DrawPolygon(3, head);
  };
  // Centres the text by its measured size, so the label stays in the middle whatever face the
  // system supplies.
  auto label = [&](const char* text) {
    dc.SetFont(wxFontInfo(wxSize(0, 11)).Family(wxFONTFAMILY_SWISS).Bold());
    dc.SetTextForeground(ink);
    wxSize t = dc.GetTextExtent(text);
    dc.DrawText(text, (16 - t.x) / 2, (16 - t.y) / 2);
  };
  switch (command) {
    case kCmdFileNew:
      page(3, 1, 10, 14);
      break;
    case kCmdFileOpen:
      dc.SetPen(wxPen(ink));
      dc.SetBrush(wxBrush(wxColour(230, 190, 80)));
      dc.DrawRectangle(1, 4, 14, 10);
      dc.DrawRectangle(1, 2, 6, 3);
      break;
    case kCmdFileSave:
      dc.SetPen(wxPen(ink));
      dc.SetBrush(wxBrush(blue));
      dc.DrawRectangle(1, 1, 14, 14);
      page(4, 2, 8, 5);
      dc.SetBrush(wxBrush(ink));
      dc.DrawRectangle(5, 10, 6, 5);
      break;
    case kCmdPrint:
      page(4, 1, 8, 6);
      dc.SetBrush(wxBrush(wxColour(160, 160, 160)));
      dc.DrawRectangle(1, 7, 14, 6);
      page(4, 11, 8, 4);
      break;
    case kCmdCut:
      dc.SetPen(wxPen(ink, 2));
      dc.DrawLine(4, 1, 10, 10);
      dc.DrawLine(12, 1, 6, 10);
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawCircle(5, 12, 2);
      dc.DrawCircle(11, 12, 2);
      break;
    case kCmdCopy:
      page(1, 1, 9, 10);
      page(6, 5, 9, 10);
      break;
    case kCmdPaste:
      dc.SetPen(wxPen(ink));
      dc.SetBrush(wxBrush(wxColour(190, 140, 70)));
      dc.DrawRectangle(1, 2, 11, 13);
      page(6, 6, 9, 9);
      break;
    case kCmdDotSelectMode:
      dc.SetPen(wxPen(ink, 1, wxPENSTYLE_SHORT_DASH));
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawRectangle(1, 1, 14, 14);
      dc.SetPen(wxPen(ink));
      dc.SetBrush(wxBrush(ink));
      // Nine 2 by 2 dots, at 4, 7 and 10 in each direction, inside the dashed frame.
      for (int y = 4; y <= 10; y += 3) {
        for (int x = 4; x <= 10; x += 3) dc.DrawRectangle(x, y, 2, 2);
      }
      break;
    case kCmdUndo:
      arrow(true);
      break;
    case kCmdRedo:
      arrow(false);
      break;
    case kCmdMagnification: label("x1"); break;
    case kCmdMagnification + 1: label("x2"); break;
    case kCmdMagnification + 2: label("x4"); break;
    case kCmdMagnification + 3: label("x8"); break;
    case kCmdChangePlacement:
      dc.SetPen(wxPen(ink));
      dc.SetBrush(wxBrush(wxColour(0, 160, 0)));
      dc.DrawRectangle(1, 1, 6, 6);
      dc.SetBrush(wxBrush(wxColour(200, 0, 0)));
      dc.DrawRectangle(9, 9, 6, 6);
      dc.SetPen(wxPen(blue, 2));
      dc.DrawLine(10, 4, 13, 4);
      dc.DrawLine(13, 4, 13, 6);
      dc.DrawLine(3, 9, 3, 12);
      dc.DrawLine(3, 12, 6, 12);
      break;
    // A command without a picture still gets a usable bitmap, with just the ground.
    default:
      break;
  }
  // The bitmap has to be let go by the memory context before it is used elsewhere; some platforms
  // refuse one that is still selected.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

}  // namespace

// One row of the button tables. `check` marks a button whose picture follows the command's checked
// state. The type stays outside the unnamed namespaces because the header declares it as
// glyph::ToolButton for AddButtons; inside one it would be a different type.
struct ToolButton {
  int command;
  const char* english;
  const char* japanese;
  bool check;
};

namespace {

// The constructor slices this table by position: the first 4 rows make the file group and those
// from index 5 on the edit group. The empty row at index 4 falls between the slices and makes no
// button. Adding or removing a file row means changing both numbers.
const ToolButton kFileTools[] = {
    {kCmdFileNew, "New", "新規作成", false},
    {kCmdFileOpen, "Open", "開く", false},
    {kCmdFileSave, "Save", "上書き保存", false},
    {kCmdPrint, "Print", "印刷", false},
    {0, nullptr, nullptr, false},
    {kCmdCut, "Cut", "切り取り", false},
    {kCmdCopy, "Copy", "コピー", false},
    {kCmdPaste, "Paste", "貼り付け", false},
    {kCmdDotSelectMode, "Enter Dot Select Mode", "ドット選択モード", true},
    {kCmdUndo, "Undo", "元に戻す", false},
    {kCmdRedo, "Redo", "やり直し", false},
};

// The magnification commands are consecutive, so the offset from kCmdMagnification is the zoom
// step that the view selects.
const ToolButton kViewTools[] = {
    {kCmdMagnification, "Magnification x1", "拡大率 x1", true},
    {kCmdMagnification + 1, "Magnification x2", "拡大率 x2", true},
    {kCmdMagnification + 2, "Magnification x4", "拡大率 x4", true},
    {kCmdMagnification + 3, "Magnification x8", "拡大率 x8", true},
    {kCmdChangePlacement, "Change Placement", "配置の変更", true},
};

}  // namespace

// The event is queued rather than handled at once, so the command runs after the click's own
// handler has returned. QueueEvent takes ownership of the event, which is why nothing deletes it
// here.
void PostCommand(wxWindow* target, int command) {
  auto* event = new wxCommandEvent(wxEVT_MENU, gui::ToolkitId(command));
  event->SetEventObject(target);
  target->GetEventHandler()->QueueEvent(event);
}

GlfPaletteWindow::GlfPaletteWindow(wxWindow* parent, wxWindow* target, wxSize size)
    : wxControl(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      m_target(target) {
  SetName("Color Select");
  SetMinSize(size);
  // wxAutoBufferedPaintDC requires this style. OnPaint then has to fill the whole background
  // itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &GlfPaletteWindow::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &GlfPaletteWindow::OnClick, this);
  Bind(wxEVT_RIGHT_DOWN, &GlfPaletteWindow::OnClick, this);
  // The toolkit sends the second press of a double click as this event, so OnClick must hear it
  // too.
  Bind(wxEVT_LEFT_DCLICK, &GlfPaletteWindow::OnClick, this);
}

// Copies up to 16 colours and leaves the rest 0, so that a whole-array comparison finds real
// changes. Because an unchanged palette returns before Refresh, the call can be made at every
// update without repainting. With size 0 `colours` is not read and may be null.
bool GlfPaletteWindow::ShowPalette(int size, const Colour* colours, int left, int right) {
  std::array<Colour, 16> now{};
  for (int i = 0; i < size && i < 16; ++i) now[i] = colours[i];
  if (size == m_size && now == m_colours && left == m_left && right == m_right) return false;
  m_size = size;
  m_colours = now;
  m_left = left;
  m_right = right;
  Refresh();
  return true;
}

void GlfPaletteWindow::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  wxSize client = GetClientSize();
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  PaletteLayout l = LayoutPalette(client.x, client.y);
  // An entry outside the palette gets its edge but no fill. With 4 colours, cells 4 and up stay
  // empty frames, and so does a pen swatch whose pen is -1.
  auto swatch = [&](const PixelRect& r, int entry) {
    wxRect q = ToRect(r);
    if (entry >= 0 && entry < m_size) {
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(wxBrush(ToWx(m_colours[entry])));
      dc.DrawRectangle(q);
    }
    BumpEdge(dc, q);
  };
  // The right pen goes first, so the left one lies on top wherever the layout makes them overlap.
  swatch(l.right_swatch, m_right);
  swatch(l.left_swatch, m_left);
  for (int i = 0; i < kPaletteCells; ++i) swatch(l.cells[i], i < m_size ? i : -1);
}

void GlfPaletteWindow::OnClick(wxMouseEvent& event) {
  wxSize client = GetClientSize();
  PaletteClick click = event.LeftDClick() ? PaletteClick::kDouble
                       : event.RightDown() ? PaletteClick::kRight
                                           : PaletteClick::kLeft;
  // Uses the same layout and client size as OnPaint, so a click meets the cell that was drawn
  // there. Command 0 means the click hit nothing that has a command.
  int command = PaletteCommand(LayoutPalette(client.x, client.y), event.GetX(), event.GetY(), m_size, click);
  if (command != 0) PostCommand(m_target, command);
}

GlfToolBar::GlfToolBar(wxWindow* parent, wxWindow* target, CommandState state)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE),
      m_target(target),
      m_state(std::move(state)) {
  SetName("Tool");
  auto* bar = new wxWrapSizer(wxHORIZONTAL);
  // Each group is a single item of the wrapping sizer, so rows break between groups and not inside
  // one.
  auto group = [&] {
    auto* g = new wxBoxSizer(wxHORIZONTAL);
    bar->Add(g, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    return g;
  };
  auto* files = group();
  AddButtons(files, std::span(kFileTools).first(4));
  auto* edits = group();
  AddButtons(edits, std::span(kFileTools).subspan(5));
  m_palette = new GlfPaletteWindow(this, target, wxSize(6 * kButton, kButton));
  group()->Add(m_palette, 0, wxALIGN_CENTER_VERTICAL);
  m_configs = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(6 * kButton, -1));
  m_configs->SetName("Font Configuration");
  group()->Add(m_configs, 0, wxALIGN_CENTER_VERTICAL);
  m_modes = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(6 * kButton, -1));
  m_modes->SetName("Edit Mode");
  group()->Add(m_modes, 0, wxALIGN_CENTER_VERTICAL);
  AddButtons(group(), kViewTools);
  // Both lists stay off until Update meets a view with a chip.
  m_configs->Disable();
  m_modes->Disable();
  // The position in the list is the offset of the command: the third configuration posts
  // kCmdFontConfig + 2.
  m_configs->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
    if (e.GetSelection() >= 0) Post(kCmdFontConfig + e.GetSelection());
  });
  m_modes->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
    if (e.GetSelection() >= 0) Post(kCmdEditMode + e.GetSelection());
    // A tile mode may be refused in its dialog: the next update shows the truth.
    m_mode = -1;
  });
  auto* outer = new wxBoxSizer(wxVERTICAL);
  // There is no border on the right, and HeightFor counts on that: it takes one border off the
  // width but adds two to the height.
  outer->Add(bar, 0, wxEXPAND | wxLEFT | wxTOP | wxBOTTOM, kRowsBorder);
  m_edge = new wxStaticLine(this);
  outer->Add(m_edge, 0, wxEXPAND);
  SetSizer(outer);
  m_rows = bar;
}

// Tells the wrapping sizer which width it will get, then reads the height its rows need there. A
// width of 400 leaves 397 for the rows. Both borders and the line below are then added. The lower
// bound of 1 keeps a tiny window from passing zero or a negative width.
int GlfToolBar::HeightFor(int width) {
  m_rows->InformFirstDirection(wxHORIZONTAL, std::max(1, width - kRowsBorder), -1);
  return m_rows->CalcMin().y + 2 * kRowsBorder + m_edge->GetBestSize().y;
}

void GlfToolBar::AddButtons(wxSizer* group, std::span<const ToolButton> buttons) {
  const bool japanese = gui::CurrentLanguage() == gui::Language::kJapanese;
  for (const ToolButton& b : buttons) {
    wxString tip = gui::ToWx(japanese ? b.japanese : b.english);
    auto* button = new wxBitmapButton(this, gui::ToolkitId(b.command), Icon(b.command, false),
                                      wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT | wxBORDER_NONE);
    button->SetToolTip(tip);
    // The name stays English in both languages; the tip alone is translated.
    button->SetName(gui::ToWx(b.english));
    const int command = b.command;
    button->Bind(wxEVT_BUTTON, [this, command](wxCommandEvent&) {
      Post(command);
    });
    // The button's text shows in the status bar while the pointer is on it.
    button->Bind(wxEVT_ENTER_WINDOW, [tip, this](wxMouseEvent& e) {
      if (auto* frame = dynamic_cast<wxFrame*>(m_target)) frame->SetStatusText(tip, 0);
      // Skipping passes the event on, so the button's own hover handling still works.
      e.Skip();
    });
    button->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
      if (auto* frame = dynamic_cast<wxFrame*>(m_target)) frame->SetStatusText("", 0);
      e.Skip();
    });
    group->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 2);
    // Starts as unchecked, matching the picture it was made with. Update relies on this to know
    // when to draw a new one.
    m_buttons.push_back({b.command, button, b.check, false});
  }
}

wxWindow* GlfToolBar::Button(int command) const {
  for (const Tool& t : m_buttons) {
    if (t.command == command) return t.button;
  }
  return nullptr;
}

void GlfToolBar::Post(int command) { PostCommand(m_target, command); }

// Touches a button only where its state differs, since this runs again and again at idle time and
// needless calls would make the bar flicker. A hidden bar is left alone together with its
// remembered state, so the first call after it shows again catches up.
void GlfToolBar::Update(GlfView* view) {
  if (!IsShownOnScreen()) return;
  for (Tool& t : m_buttons) {
    bool enabled = false, checked = false;
    // Without a state callback every button is disabled and unchecked.
    if (m_state) m_state(t.command, enabled, checked);
    if (t.button->IsEnabled() != enabled) t.button->Enable(enabled);
    if (t.checkable && checked != t.checked) {
      t.checked = checked;
      t.button->SetBitmap(Icon(t.command, checked));
    }
  }
  if (!view || !view->Model().chip) {
    // Clears the lists once when the view goes away, not at every idle call. The flag starts as
    // true, so a bar that has never had a view passes through here too.
    if (m_had_view) {
      m_configs->Clear();
      m_modes->Clear();
      m_configs->Disable();
      m_modes->Disable();
      m_palette->ShowPalette(0, nullptr, -1, -1);
      m_chip = nullptr;
      m_config = m_mode = -1;
      m_had_view = false;
    }
    return;
  }
  m_had_view = true;
  const GlfViewModel& model = view->Model();
  const chipdb::CChipDB* chip = model.chip;
  // Changing the selection from code sends no choice event, so refilling the list does not post a
  // command back.
  if (chip != m_chip || model.s.config != m_config) {
    m_configs->Clear();
    for (uint32_t n = 0; n < chip->font_config_count; ++n) {
      m_configs->Append(wxString::FromUTF8(chip->font_configs[n].name));
    }
    m_configs->SetSelection(model.s.config);
    m_configs->Enable(chip->font_config_count > 0);
  }
  // The modes belong to the configuration, so a new chip or configuration refills this list as
  // well. The -1 left by the list's own handler also leads here and puts the view's real mode
  // back.
  if (chip != m_chip || model.s.config != m_config || model.s.mode != m_mode) {
    m_modes->Clear();
    if (const chipdb::FontConfig* config = model.Config()) {
      for (uint32_t n = 0; n < config->edit_mode_count; ++n) {
        m_modes->Append(wxString::FromUTF8(config->edit_modes[n].name));
      }
      m_modes->SetSelection(model.s.mode);
    }
    m_modes->Enable(m_modes->GetCount() > 0);
  }
  // Stored after both comparisons, because the one for the modes still needs the old chip and
  // configuration.
  m_chip = chip;
  m_config = model.s.config;
  m_mode = model.s.mode;
  m_palette->ShowPalette(model.PaletteSize(), view->Doc().Palette(model.PixelBits()), model.s.left_colour,
                  model.s.right_colour);
}

}  // namespace glyph
