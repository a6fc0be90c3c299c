/*
 * Shows a document's fonts as a scrolled grid, edits them with the mouse and runs the editor's
 * commands. The model holds the settings, selection and layout, the scroll object holds the
 * position, and the mouse object tracks a drag and returns a step that AfterMouse acts on. Client
 * points are turned into view coordinates before the model or the mouse object sees them, and
 * painting shifts back by the same scroll position. RunCommand checks a command, carries it out
 * and lays the view out afresh, while changes made to the document arrive through OnDocUpdate.
 */
#include "glyph/app/glf_view.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <algorithm>
#include <string_view>

#include "glyph/app/glf_cursors.h"
#include "glyph/app/glf_font.h"
#include "glyph/edit/commands.h"
#include "glyph/edit/picture_cut.h"
#include "glyph/edit/source_table.h"

namespace glyph {

namespace {

const wxColour kOutline(166, 201, 240);
const wxColour kGridPen(0, 0, 128);
const wxColour kSelectionPen(192, 192, 0);
const wxColour kNotEditablePen(128, 0, 0);
const wxColour kYellow(255, 255, 0);

// Asks for a pixel height and leaves the width to the font system, so a name can be sized to the
// strip it is drawn in.
wxFont NameFont(int height) { return GlfFace(wxFontInfo(wxSize(0, height))); }

wxColour ToWx(Colour c) { return wxColour(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF); }

// Carries encoded fonts under a clipboard format of their own, which Paste looks for before it
// tries a picture.
class FontClipObject : public wxCustomDataObject {
 public:
  FontClipObject() : wxCustomDataObject(wxDataFormat(kFontClipFormat)) {}
};

}  // namespace

// Returns how far `at` lies outside 0 to size - 1, with its sign, so a drag scrolls faster the
// further out the pointer is. For size 100, -5 gives -5, 50 gives 0, 100 gives 1 and 120 gives 21.
int AutoScrollStep(int at, int size) {
  if (at < 0) return at;
  if (at >= size) return at - size + 1;
  return 0;
}

// The host's `clip` is dereferenced here and must not be null. Its callbacks are optional and are
// tested before use.
GlfView::GlfView(wxWindow* parent, CGlfDoc& doc, GlfViewHost host)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE),
      m_doc(doc),
      m_host(std::move(host)),
      m_mouse(m_doc, m_model, this, *m_host.clip) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetCursor(wxCursor(wxCURSOR_CROSS));
  // The document calls the view from now on, so the destructor has to take it off the list again.
  m_doc.AddView(this);
  m_model.Attach(m_doc);
  Relayout();
  Bind(wxEVT_PAINT, &GlfView::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &GlfView::OnMouseDown, this);
  Bind(wxEVT_RIGHT_DOWN, &GlfView::OnMouseDown, this);
  // The toolkit sends the second of two quick presses as a double click. Treating it as a press
  // keeps fast pen clicks from being lost.
  Bind(wxEVT_LEFT_DCLICK, &GlfView::OnMouseDown, this);
  Bind(wxEVT_RIGHT_DCLICK, &GlfView::OnMouseDown, this);
  Bind(wxEVT_MOTION, &GlfView::OnMouseMove, this);
  Bind(wxEVT_LEFT_UP, &GlfView::OnMouseUp, this);
  Bind(wxEVT_RIGHT_UP, &GlfView::OnMouseUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &GlfView::OnCaptureLost, this);
  Bind(wxEVT_MOUSEWHEEL, &GlfView::OnWheel, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    UpdateScrollBars();
    e.Skip();
  });
  for (const auto& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                           wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                           wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE}) {
    Bind(type, &GlfView::OnScroll, this);
  }
  m_scroll_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnScrollTimer(); });
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
    if (m_host.status) m_host.status("");
    e.Skip();
  });
}

GlfView::~GlfView() {
  // A window must not be destroyed while it holds the mouse capture.
  if (HasCapture()) ReleaseMouse();
  m_doc.RemoveView(this);
}

// The order matters: the placement is put right before the layout uses it, the scroll totals come
// from the layout, and the bars come from the totals.
void GlfView::Relayout() {
  m_model.Attach(m_doc);
  m_model.NormalisePlacement();
  m_model.Layout();
  m_scroll.SetTotal(m_model.TotalWidth(), m_model.TotalHeight());
  UpdateScrollBars();
  Refresh();
}

void GlfView::UpdateScrollBars() {
  // Showing or hiding a bar can send a size event of its own.
  if (m_placing_bars) return;
  m_placing_bars = true;
  // The fit is worked out from the size without any bars, so a bar that already shows does not
  // count against the room.
  wxSize outer = GetSize() - GetWindowBorderSize();
  int vbar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
  int hbar = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this);
  // Where a bar shows, its real thickness is what the client lost to it.
  wxSize client = GetClientSize();
  // An outer width of 500 with a client width of 485 means a bar of 15 pixels, whatever the system
  // metric says.
  if (m_scroll.y.bar && outer.x > client.x) vbar = outer.x - client.x;
  if (m_scroll.x.bar && outer.y > client.y) hbar = outer.y - client.y;
  // The metric can be -1 where the platform does not know it, hence the lower bound of 1.
  m_scroll.Resize(outer.x, outer.y, std::max(vbar, 1), std::max(hbar, 1));
  // A bar without a range is hidden.
  SetScrollbar(wxHORIZONTAL, m_scroll.x.BarPos(), m_scroll.x.BarPage(), m_scroll.x.bar ? m_scroll.x.BarRange() : 0);
  SetScrollbar(wxVERTICAL, m_scroll.y.BarPos(), m_scroll.y.BarPage(), m_scroll.y.bar ? m_scroll.y.BarRange() : 0);
  m_placing_bars = false;
}

// Moves the bars to the stored position without touching their ranges. Callers change m_scroll
// first.
void GlfView::Scrolled() {
  SetScrollPos(wxHORIZONTAL, m_scroll.x.BarPos());
  SetScrollPos(wxVERTICAL, m_scroll.y.BarPos());
  Refresh();
}

void GlfView::OnScroll(wxScrollWinEvent& event) {
  ScrollAxis& a = event.GetOrientation() == wxHORIZONTAL ? m_scroll.x : m_scroll.y;
  wxEventType type = event.GetEventType();
  if (type == wxEVT_SCROLLWIN_TOP) {
    ViewScroll::ScrollTo(a, 0);
  } else if (type == wxEVT_SCROLLWIN_BOTTOM) {
    ViewScroll::ScrollTo(a, a.Limit());
  } else if (type == wxEVT_SCROLLWIN_LINEUP) {
    ViewScroll::Lines(a, -1);
  } else if (type == wxEVT_SCROLLWIN_LINEDOWN) {
    ViewScroll::Lines(a, 1);
  } else if (type == wxEVT_SCROLLWIN_PAGEUP) {
    ViewScroll::Pages(a, -1);
  } else if (type == wxEVT_SCROLLWIN_PAGEDOWN) {
    ViewScroll::Pages(a, 1);
  } else {
    // Of the events bound to this handler, thumb track and thumb release are left. They carry a
    // position in the bar's units, which Thumb takes as it is.
    ViewScroll::Thumb(a, event.GetPosition());
  }
  // The bar shows where the view stopped, also when it could not move.
  Scrolled();
}

void GlfView::OnWheel(wxMouseEvent& event) {
  if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) {
    event.Skip();
    return;
  }
  // Holding the middle button turns the wheel sideways.
  ScrollAxis& a = event.MiddleIsDown() ? m_scroll.x : m_scroll.y;
  if (ViewScroll::Lines(a, ViewScroll::WheelLines(event.GetWheelRotation()))) Scrolled();
  // The fonts may have moved under a pointer that stood still, so the status text is looked up
  // again.
  UpdateStatus(event.GetPosition());
}

// Does as little as the hint allows: drop the selection, repaint one cell, or repaint everything.
// Any other hint gets a full relayout, which also covers changes of chip or size. For
// kHintFontChanged `object` carries the font's entry number.
void GlfView::OnDocUpdate(int hint, intptr_t object) {
  switch (hint) {
    case kHintDropSelection:
      if (m_model.sel.kind != SelectionKind::kNone) {
        m_model.DropSelection();
        Refresh();
      }
      break;
    case kHintFontChanged:
      RefreshCell(m_model.CellOf(static_cast<int>(object)));
      break;
    case kHintImageChanged:
      m_model.NormalisePlacement();
      Refresh();
      break;
    default:
      Relayout();
      break;
  }
  if (m_host.changed) m_host.changed();
}

void GlfView::RefreshCell(int cell) {
  // A negative cell means the font has no place in the current grid, so there is nothing to
  // repaint.
  if (cell < 0) return;
  PixelRect r = m_model.CellRect(cell);
  wxPoint p = ClientPoint(wxPoint(r.left, r.top));
  // The extra pixel takes in the outline on the far side, which DrawCell draws on r.right and
  // r.bottom.
  RefreshRect(wxRect(p.x, p.y, r.right - r.left + 1, r.bottom - r.top + 1), false);
}

// With the view scrolled 300 pixels to the right, client x 10 is view x 310. ClientPoint is the
// inverse.
wxPoint GlfView::ViewPoint(const wxPoint& client) const {
  return client + wxPoint(m_scroll.x.pos, m_scroll.y.pos);
}

wxPoint GlfView::ClientPoint(const wxPoint& view) const {
  return view - wxPoint(m_scroll.x.pos, m_scroll.y.pos);
}

void GlfView::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  // Outside the grid the window's colour.
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
  dc.Clear();
  // From here on drawing uses view coordinates, the same as the model's rectangles.
  dc.SetDeviceOrigin(-m_scroll.x.pos, -m_scroll.y.pos);
  m_model.NormalisePlacement();
  // Merges the damaged parts into one rectangle. A cell lying between two of them may be drawn
  // needlessly, but no damaged cell is missed.
  wxRegionIterator it(GetUpdateRegion());
  wxRect update;
  for (; it; ++it) update.Union(it.GetRect());
  wxPoint top_left = ViewPoint(update.GetTopLeft());
  wxRect view_update(top_left, update.GetSize());
  int count = m_model.FontCount();
  for (int cell = 0; cell < count; ++cell) {
    PixelRect r = m_model.CellRect(cell);
    if (!view_update.Intersects(wxRect(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1))) {
      continue;
    }
    DrawCell(dc, cell);
  }
  // The dot selection framed in yellow.
  const Selection& s = m_model.sel;
  if (IsDotKind(s.kind)) {
    // The selection counts in dots. For dots inside a font they are relative to that glyph, so the
    // glyph's origin in the grid is added below; otherwise they count from the view's corner.
    int x = s.left * m_model.dot, y = s.top * m_model.dot;
    if (s.kind == SelectionKind::kFontDots) {
      int cell = m_model.CellOf(s.first);
      int ox, oy;
      m_model.DotOrigin(cell, ox, oy);
      x += ox;
      y += oy;
    }
    dc.SetPen(wxPen(kYellow, 1));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // Right and bottom are part of the selection: dots 2 to 4 at size 8 give (4 - 2 + 1) * 8 + 1 =
    // 25 pixels.
    dc.DrawRectangle(x, y, (s.right - s.left + 1) * m_model.dot + 1,
                     (s.bottom - s.top + 1) * m_model.dot + 1);
  }
  // Comes last so that the floating block lies over cells and selection.
  if (m_mouse.FloatShown()) DrawFloating(dc);
}

// Draws one cell in one of two ways. Outside tile modes the whole glyph appears with separated
// dots, optional rounding marks and a caption. In tile modes just the clipped area is drawn, and
// without a grid its dots touch, so neighbouring cells join into one picture.
void GlfView::DrawCell(wxDC& dc, int cell) {
  const chipdb::FontConfig* config = m_model.Config();
  const chipdb::EditModeEntry* mode = m_model.Mode();
  if (!config) return;
  int entry = m_model.EntryAt(cell);
  const chipdb::FontEntry& font = config->fonts[entry];
  const Colour* palette = m_doc.Palette(m_model.PixelBits());
  int colours = m_model.PaletteSize();
  bool dim = m_model.TileKind() && m_model.placement_mode;
  auto brush_of = [&](uint8_t v) {
    // The remainder keeps a dot value beyond the current depth inside the palette.
    Colour c = palette[v % colours];
    // Halves all channels at once. The shift pushes each byte's lowest bit into the byte below,
    // and the mask removes it: 0xFF80C0 becomes 0x7F4060.
    if (dim) c = (c >> 1) & 0x7F7F7F7F;
    return wxBrush(ToWx(c));
  };
  PixelRect r = m_model.CellRect(cell);
  int d = m_model.dot;
  dc.SetPen(wxPen(kOutline, 1));
  dc.SetBrush(*wxBLACK_BRUSH);
  dc.DrawRectangle(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
  bool selected = m_model.InFontSelection(cell);
  // Selection wins over the colour for fonts that cannot be edited.
  wxColour grid_colour = selected ? kSelectionPen
                         : !m_model.EntryEditable(entry) ? kNotEditablePen
                                                         : kGridPen;
  GlyphBuffer glyph;
  GlyphSize size = ReadGlyph(m_doc, *config, static_cast<size_t>(entry), glyph);
  // A selected cell shows its grid even with the grid off, since the line colour is what marks it.
  bool grid = m_model.grid || selected;
  dc.SetPen(wxPen(grid_colour, 1));
  if (!m_model.TileKind()) {
    int ox, oy;
    m_model.DotOrigin(cell, ox, oy);
    if (grid) {
      // A glyph n dots wide needs n + 1 lines. The extra pixel in length closes the corner,
      // because DrawLine omits its end point.
      for (int i = 0; i <= size.width; ++i) dc.DrawLine(ox + i * d, oy, ox + i * d, oy + size.height * d + 1);
      for (int j = 0; j <= size.height; ++j) dc.DrawLine(ox, oy + j * d, ox + size.width * d + 1, oy + j * d);
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int j = 0; j < size.height; ++j) {
      for (int i = 0; i < size.width; ++i) {
        dc.SetBrush(brush_of(glyph[j][i]));
        // One pixel smaller than the dot's pitch, so grid lines stay visible; with the grid off
        // the black ground shows in the gaps.
        dc.DrawRectangle(ox + i * d + 1, oy + j * d + 1, d - 1, d - 1);
      }
    }
    if (mode && mode->rounding != 0) {
      dc.SetBrush(brush_of(1));
      for (int j = 0; j + 1 < size.height; ++j) {
        for (int i = 0; i + 1 < size.width; ++i) {
          // Packs a 2 by 2 block into bits: 1 top left, 2 top right, 4 bottom left, 8 bottom
          // right. 6 and 9 are the two diagonals. 7, 11, 13 and 14 have three dots set and count
          // only when rounding is 2.
          int pattern = (glyph[j][i] != 0) | (glyph[j][i + 1] != 0) << 1 |
                        (glyph[j + 1][i] != 0) << 2 | (glyph[j + 1][i + 1] != 0) << 3;
          bool diagonal = pattern == 6 || pattern == 9;
          bool smooth = mode->rounding == 2 && (pattern == 7 || pattern == 11 || pattern == 13 ||
                                                pattern == 14);
          if (!diagonal && !smooth) continue;
          int cx = ox + (i + 1) * d, cy = oy + (j + 1) * d;
          // A square half a dot wide, centred on the corner the four dots share: at size 8 it is 4
          // pixels wide and starts 2 before the corner.
          dc.DrawRectangle(cx - d / 4, cy - d / 4, std::max(d / 2, 1), std::max(d / 2, 1));
        }
      }
    }
    if (m_model.caption > 0) {
      dc.SetFont(NameFont(m_model.caption));
      dc.SetTextForeground(*wxWHITE);
      dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
      wxSize extent = dc.GetTextExtent(font.name);
      dc.DrawText(font.name, r.left + (m_model.cell_w - extent.x) / 2,
                  r.bottom - m_model.caption + (m_model.caption - extent.y) / 2);
    }
  } else {
    bool inset = grid;
    if (grid) {
      // Starts at 1 because the cell's outline already serves as the outer line.
      for (int i = 1; i < m_model.area_w; ++i) dc.DrawLine(r.left + i * d, r.top, r.left + i * d, r.bottom);
      for (int j = 1; j < m_model.area_h; ++j) dc.DrawLine(r.left, r.top + j * d, r.right, r.top + j * d);
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int j = 0; j < m_model.area_h; ++j) {
      for (int i = 0; i < m_model.area_w; ++i) {
        int gx = m_model.s.clip_left + i, gy = m_model.s.clip_top + j;
        // The clipped area can reach past a smaller glyph; dots out there count as colour 0.
        uint8_t v = gx < size.width && gy < size.height ? glyph[gy][gx] : 0;
        dc.SetBrush(brush_of(v));
        int x = r.left + i * d + (inset ? 1 : 0), y = r.top + j * d + (inset ? 1 : 0);
        dc.DrawRectangle(x, y, d - (inset ? 1 : 0), d - (inset ? 1 : 0));
      }
    }
    if (m_model.placement_mode) {
      // Half the cell's height within 6 to 30: a cell 100 high gets 30 rather than 50, and one 8
      // high gets 6 rather than 4.
      dc.SetFont(NameFont(std::clamp(m_model.cell_h / 2, 6, 30)));
      dc.SetTextForeground(*wxWHITE);
      dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
      wxSize extent = dc.GetTextExtent(font.name);
      dc.DrawText(font.name, r.left + (m_model.cell_w - extent.x) / 2,
                  r.top + (m_model.cell_h - extent.y) / 2);
    }
  }
}

// Draws the picture that follows the pointer until it is put down. A yellow ground one pixel
// larger shows between the dots as a grid.
void GlfView::DrawFloating(wxDC& dc) {
  const TransferBlock& b = m_mouse.FloatBlock();
  if (b.kind != BlockKind::kBitmap) return;
  int d = m_model.dot;
  int w = b.width, h = b.height;
  if (!m_model.TileKind() && m_model.Config()) {
    // Outside tile modes no more than one glyph of the largest size is shown.
    w = std::min(w, m_model.Config()->max_width);
    h = std::min(h, m_model.Config()->max_height);
  }
  wxSize client = GetClientSize();
  // No more dots than the window can hold are drawn, so a block thousands of rows high costs no
  // more than one that fills the window.
  w = std::min(w, client.x / d);
  h = std::min(h, client.y / d);
  const Colour* palette = m_doc.Palette(m_model.PixelBits());
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(kYellow));
  const int fx = m_mouse.FloatX(), fy = m_mouse.FloatY();
  dc.DrawRectangle(fx, fy, w * d + 1, h * d + 1);
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      dc.SetBrush(wxBrush(ToWx(palette[b.At(i, j) % m_model.PaletteSize()])));
      dc.DrawRectangle(fx + i * d + 1, fy + j * d + 1, d - 1, d - 1);
    }
  }
}

void GlfView::UpdateStatus(const wxPoint& client) {
  if (!m_host.status) return;
  HitResult h = m_model.HitTest(ViewPoint(client).x, ViewPoint(client).y);
  const chipdb::FontConfig* config = m_model.Config();
  std::string text;
  char buffer[64];
  if (h.hit == Hit::kDot && config) {
    // Gives text such as "A[x=03/y=12]". snprintf cuts the result to the buffer, so a very long
    // name loses its end.
    std::snprintf(buffer, sizeof buffer, "%s[x=%02d/y=%02d]", config->fonts[h.entry].name.c_str(),
                  h.dx, h.dy);
    text = buffer;
  } else if (h.hit == Hit::kFont && config) {
    text = config->fonts[h.entry].name + "[x=**/y=**]";
  }
  // Off the fonts the text is empty, which wipes the last name from the status bar.
  m_host.status(text);
}

void GlfView::OnMouseDown(wxMouseEvent& event) {
  SetFocus();
  wxPoint p = ViewPoint(event.GetPosition());
  // With the mouse captured, events also arrive from outside the window, so the mouse object is
  // told whether the pointer is within it.
  bool inside = wxRect(GetClientSize()).Contains(event.GetPosition());
  AfterMouse(
      m_mouse.Press(p.x, p.y, event.RightDown() || event.RightDClick(), event.ShiftDown(), inside));
}

void GlfView::OnMouseMove(wxMouseEvent& event) {
  UpdateStatus(event.GetPosition());
  wxPoint p = ViewPoint(event.GetPosition());
  bool inside = wxRect(GetClientSize()).Contains(event.GetPosition());
  AfterMouse(m_mouse.Move(p.x, p.y, inside));
}

void GlfView::OnMouseUp(wxMouseEvent& event) {
  wxPoint p = ViewPoint(event.GetPosition());
  bool inside = wxRect(GetClientSize()).Contains(event.GetPosition());
  AfterMouse(m_mouse.Release(p.x, p.y, inside));
}

// Turns what the mouse object reports into capture, cursor, timer and repainting, so that the
// object itself need not handle any of these.
void GlfView::AfterMouse(MouseStep step) {
  switch (step) {
    case MouseStep::kNothing:
      break;
    case MouseStep::kStarted:
      // A press can start something and finish it at once. The mouse is captured only if a tracker
      // is still running.
      if (m_mouse.Current() != Tracker::kNone && !HasCapture()) CaptureMouse();
      TrackStarted();
      Refresh();
      if (m_host.changed) m_host.changed();
      break;
    case MouseStep::kRedraw:
      Refresh();
      break;
    case MouseStep::kEnded:
      EndTrack();
      break;
  }
}

// The toolkit demands that a window which captures the mouse handles this event.
void GlfView::OnCaptureLost(wxMouseCaptureLostEvent&) { EndTrack(); }

// Picks the cursor for the drag and starts the timer that scrolls at the window's edge. With no
// tracker or with the pen it returns early, leaving the cross cursor and no timer. Shift turns a
// drag of fonts or dots into a copy.
void GlfView::TrackStarted() {
  DragCursor cursor = DragCursor::kSelect;
  const bool shift = m_mouse.Shift();
  switch (m_mouse.Current()) {
    case Tracker::kNone:
    case Tracker::kPen:
      return;
    case Tracker::kSelectFonts:
      cursor = DragCursor::kSelect;
      break;
    case Tracker::kSelectDots:
      cursor = DragCursor::kSelectDots;
      break;
    case Tracker::kFontDrag:
      cursor = shift ? DragCursor::kCopy : DragCursor::kSwap;
      break;
    case Tracker::kDotDrag:
      cursor = shift ? DragCursor::kCopy : DragCursor::kMoveDots;
      break;
    case Tracker::kFloatPaste:
      cursor = DragCursor::kFloatPaste;
      break;
  }
  SetCursor(GetDragCursor(cursor));
  m_scroll_timer.Start(100);
}

void GlfView::OnScrollTimer() {
  if (m_mouse.Current() == Tracker::kNone) {
    m_scroll_timer.Stop();
    return;
  }
  // A lost capture ends the drag.
  if (!HasCapture()) {
    EndTrack();
    return;
  }
  if (!m_mouse.AutoScrolls()) return;
  wxPoint at = ScreenToClient(wxGetMousePosition());
  wxSize client = GetClientSize();
  int dx = AutoScrollStep(at.x, client.x), dy = AutoScrollStep(at.y, client.y);
  if (dx == 0 && dy == 0) return;
  // Both axes are tried, so a drag at a corner still scrolls down when it can go no further
  // sideways.
  bool moved = ViewScroll::ScrollTo(m_scroll.x, m_scroll.x.pos + dx);
  moved |= ViewScroll::ScrollTo(m_scroll.y, m_scroll.y.pos + dy);
  if (!moved) return;
  Scrolled();
  // The drag follows the pointer over what has come into view.
  wxMouseEvent move(wxEVT_MOTION);
  // No real motion event comes while the pointer rests outside the window, so one is made up at
  // its present place.
  move.SetPosition(at);
  OnMouseMove(move);
}

// Ends a drag whether it finished, lost its capture or was given up. The tracker is cancelled
// before the capture is released, so no drag is left running when the mouse goes free.
void GlfView::EndTrack() {
  m_scroll_timer.Stop();
  SetCursor(*wxCROSS_CURSOR);
  m_mouse.Cancel();
  if (HasCapture()) ReleaseMouse();
  Refresh();
  if (m_host.changed) m_host.changed();
}

void GlfView::PutClipboard() {
  if (!wxTheClipboard->Open()) return;
  const TransferBlock& clip = *m_host.clip;
  if (clip.kind == BlockKind::kFonts) {
    auto* object = new FontClipObject;
    std::string bytes = EncodeFontClip(clip);
    object->SetData(bytes.size(), bytes.data());
    // The clipboard owns the object from here on, so it must not be deleted.
    wxTheClipboard->SetData(object);
  } else if (clip.kind == BlockKind::kBitmap && clip.width > 0 && clip.height > 0) {
    wxImage image(clip.width, clip.height);
    const Colour* palette = m_doc.Palette(m_model.PixelBits());
    for (int y = 0; y < clip.height; ++y) {
      for (int x = 0; x < clip.width; ++x) {
        // Dots leave as real colours, not palette indices, so other programs can read the picture.
        // Pasting it back matches colours against the palette again.
        Colour c = palette[clip.At(x, y) % m_model.PaletteSize()];
        image.SetRGB(x, y, c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF);
      }
    }
    wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(image)));
  }
  wxTheClipboard->Close();
}

bool GlfView::Copy() {
  // The shared clip is filled first and the system clipboard is made from it. If nothing could be
  // copied the system clipboard keeps what it had.
  if (!CopySelection(Target(), *m_host.clip)) return false;
  PutClipboard();
  return true;
}

bool GlfView::Cut() {
  EditTarget t = Target();
  if (!CutSelection(t, *m_host.clip)) return false;
  PutClipboard();
  Refresh();
  return true;
}

bool GlfView::Paste() {
  if (!wxTheClipboard->Open()) return false;
  bool done = false;
  if (wxTheClipboard->IsSupported(wxDataFormat(kFontClipFormat))) {
    FontClipObject object;
    if (wxTheClipboard->GetData(object)) {
      std::string_view bytes(static_cast<const char*>(object.GetData()), object.GetSize());
      TransferBlock block;
      EditTarget t = Target();
      // The decoder is given the current pixel depth. It fills a local block first, so data it
      // turns down leaves the shared clip as it was.
      if (DecodeFontClip(bytes, m_model.PixelBits(), block)) {
        *m_host.clip = block;
        done = PasteFonts(t, *m_host.clip);
      }
    }
  } else if (wxTheClipboard->IsSupported(wxDF_BITMAP)) {
    // The picture's own bytes, read only as far as the block keeps it: a
    // picture decoded whole first could need gigabytes for what is cut
    // to 256 x 32768 pixels anyway.
    wxCustomDataObject object{wxDataFormat(wxDF_BITMAP)};
    CutPicture picture;
    if (wxTheClipboard->GetData(object) &&
        CutPngPicture(std::string_view(static_cast<const char*>(object.GetData()), object.GetSize()),
                      kMaxBitmapWidth, kMaxBitmapHeight, picture)) {
      // Frees the encoded bytes before the block is built, so the two are not held in memory
      // together.
      object.Free();
      BlockFromRgb(*m_host.clip, picture.width, picture.height, picture.rgb.data(),
                   m_doc.Palette(m_model.PixelBits()), m_model.PaletteSize());
      wxPoint at = ViewPoint(ScreenToClient(wxGetMousePosition()));
      // A picture is not written at once: it floats under the pointer as a drag. The result is
      // true as soon as it floats, before any dot has changed.
      m_mouse.StartFloatPaste(at.x, at.y);
      if (!HasCapture()) CaptureMouse();
      TrackStarted();
      done = true;
    }
  }
  wxTheClipboard->Close();
  Refresh();
  return done;
}

bool GlfView::CopySource(int command) {
  const chipdb::FontConfig* config = m_model.Config();
  if (!config || !IsFontKind(m_model.sel.kind)) return false;
  std::vector<size_t> entries;
  for (int i = m_model.sel.first; i <= m_model.sel.last; ++i) {
    // A selection by positions counts cells, so each goes through the placement to find its font.
    // The other font selection already holds entry numbers. Cells without a font are left out.
    int entry = m_model.sel.kind == SelectionKind::kPositions ? m_model.EntryAt(i) : i;
    if (entry >= 0) entries.push_back(static_cast<size_t>(entry));
  }
  // The text is made before the clipboard is opened, so other programs are locked out as briefly
  // as possible.
  std::string text = GenerateSourceTable(m_doc, *config, entries, command);
  if (!wxTheClipboard->Open()) return false;
  wxTheClipboard->Clear();
  wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
  wxTheClipboard->Close();
  return true;
}

// Tells whether a command can run now, for the bar's buttons and as the gate at the head of
// RunCommand.
bool GlfView::CommandEnabled(int id) const {
  const chipdb::CChipDB* chip = m_model.chip;
  const chipdb::FontConfig* config = m_model.Config();
  const SelectionKind kind = m_model.sel.kind;
  if (id >= kCmdFontConfig && id < kCmdFontConfig + 10) {
    return chip && static_cast<uint32_t>(id - kCmdFontConfig) < chip->font_config_count;
  }
  if (id >= kCmdEditMode && id < kCmdEditMode + 20) {
    // RunCommand indexes edit_modes without a test of its own, so this bound must hold: with 3
    // modes, offsets 0 to 2 pass and 3 does not.
    return config && static_cast<uint32_t>(id - kCmdEditMode) < config->edit_mode_count;
  }
  if (id >= kCmdLeftColour && id < kCmdLeftColour + 16) return id - kCmdLeftColour < m_model.PaletteSize();
  if (id >= kCmdRightColour && id < kCmdRightColour + 16) return id - kCmdRightColour < m_model.PaletteSize();
  if (id >= kCmdSourceFirst && id <= kCmdSourceLast) return IsFontKind(kind);
  switch (id) {
    case kCmdCopy:
    case kCmdCut:
    case kCmdCancelSelection:
    case kCmdClear:
    case kCmdSet:
    case kCmdInvertColour:
    case kCmdInvertVertically:
    case kCmdInvertHorizontally:
      return kind != SelectionKind::kNone;
    case kCmdUndo:
      return m_doc.CanUndo();
    case kCmdRedo:
      return m_doc.CanRedo();
    case kCmdChangePlacement:
    case kCmdInitializeOrder:
      return m_model.TileKind();
    default:
      // Other commands count as enabled, Paste among them, whatever the clipboard holds.
      // RunCommand still returns false for an id it does not know.
      return true;
  }
}

// In each numbered range the one command whose offset equals the current setting is checked, which
// makes the range act like radio buttons.
bool GlfView::CommandChecked(int id) const {
  if (id >= kCmdFontConfig && id < kCmdFontConfig + 10) return id - kCmdFontConfig == m_model.s.config;
  if (id >= kCmdEditMode && id < kCmdEditMode + 20) return id - kCmdEditMode == m_model.s.mode;
  if (id >= kCmdLeftColour && id < kCmdLeftColour + 16) return id - kCmdLeftColour == m_model.s.left_colour;
  if (id >= kCmdRightColour && id < kCmdRightColour + 16) return id - kCmdRightColour == m_model.s.right_colour;
  if (id >= kCmdMagnification && id < kCmdMagnification + 4) return id - kCmdMagnification == m_model.s.magnification;
  if (id == kCmdDotSelectMode) return m_model.dot_select;
  if (id == kCmdGrid) return m_model.grid;
  if (id == kCmdChangePlacement) return m_model.placement_mode;
  return false;
}

bool GlfView::RunCommand(int id) {
  if (!CommandEnabled(id)) return false;
  EditTarget t = Target();
  bool done = true;
  if (id >= kCmdFontConfig && id < kCmdFontConfig + 10) {
    done = m_model.SelectConfig(id - kCmdFontConfig);
  } else if (id >= kCmdEditMode && id < kCmdEditMode + 20) {
    int n = id - kCmdEditMode;
    const chipdb::FontConfig* config = m_model.Config();
    ViewSettings clip = m_model.s;
    const chipdb::EditModeEntry& mode = config->edit_modes[n];
    // Changing to a mode of this tile kind needs an area to show. Choosing the current mode again
    // keeps the clip already in the settings.
    if (mode.tile_kind == 2 && static_cast<int>(n) != m_model.s.mode) {
      int columns = std::max(mode.tiles_across, 1), rows = std::max(mode.tiles_down, 1);
      // The dot selection starts the area; without one the whole grid.
      PixelRect area{0, 0, columns, rows};
      const Selection& sel = m_model.sel;
      if (IsDotKind(sel.kind)) {
        // The area's right and bottom are exclusive, hence the + 1, and all sides are held inside
        // the grid. With 8 columns, selected dots 6 to 9 give left 6 and right 8.
        area = {std::clamp(sel.left, 0, columns - 1), std::clamp(sel.top, 0, rows - 1),
                std::clamp(sel.right + 1, 1, columns), std::clamp(sel.bottom + 1, 1, rows)};
        if (area.right <= area.left || area.bottom <= area.top) area = {0, 0, columns, rows};
      }
      if (m_host.area) {
        std::optional<PixelRect> chosen = m_host.area(columns, rows, area);
        // Refusing the dialog leaves here before anything has changed, so the old mode stays.
        if (!chosen) return false;
        area = *chosen;
      }
      clip.clip_left = area.left;
      clip.clip_top = area.top;
      clip.clip_right = area.right;
      clip.clip_bottom = area.bottom;
    }
    done = m_model.SelectEditMode(n, &clip);
  } else if (id >= kCmdLeftColour && id < kCmdLeftColour + 16) {
    done = m_model.SetLeftColour(id - kCmdLeftColour);
  } else if (id >= kCmdRightColour && id < kCmdRightColour + 16) {
    done = m_model.SetRightColour(id - kCmdRightColour);
  } else if (id >= kCmdMagnification && id < kCmdMagnification + 4) {
    done = m_model.SetMagnification(id - kCmdMagnification);
  } else if (id >= kCmdSourceFirst && id <= kCmdSourceLast) {
    done = CopySource(id);
  } else {
    switch (id) {
      case kCmdCopy: done = Copy(); break;
      case kCmdCut: done = Cut(); break;
      case kCmdPaste: done = Paste(); break;
      case kCmdUndo: m_doc.Undo(); break;
      case kCmdRedo: m_doc.Redo(); break;
      case kCmdDotSelectMode: m_model.dot_select = !m_model.dot_select; break;
      case kCmdCancelSelection: m_model.DropSelection(); break;
      case kCmdClear: done = ApplyRegionOp(t, RegionOp::kClear); break;
      case kCmdSet: done = ApplyRegionOp(t, RegionOp::kSet); break;
      case kCmdInvertColour: done = ApplyRegionOp(t, RegionOp::kInvertColour); break;
      case kCmdInvertVertically: done = ApplyRegionOp(t, RegionOp::kInvertVertically); break;
      case kCmdInvertHorizontally: done = ApplyRegionOp(t, RegionOp::kInvertHorizontally); break;
      case kCmdGrid: m_model.grid = !m_model.grid; break;
      case kCmdChangePlacement:
        // The selection does not carry over between placing tiles and drawing in them.
        m_model.placement_mode = !m_model.placement_mode;
        m_model.DropSelection();
        break;
      case kCmdInitializeOrder: m_model.ResetPlacement(); m_model.NormalisePlacement(); break;
      // An unknown command leaves without a relayout or a call to the host.
      default: return false;
    }
  }
  // Also reached when `done` is false, so the view and the host catch up even after a command that
  // achieved only part of its work.
  Relayout();
  if (m_host.changed) m_host.changed();
  return done;
}

}  // namespace glyph
