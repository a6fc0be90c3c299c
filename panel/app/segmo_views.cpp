/*
 * Draws the document in two scrolling panes and turns mouse events into action codes for the
 * editor. A document update passes through OnDocUpdate, which refreshes the scroll size and asks
 * for a repaint; the left pane first rebuilds its cached bitmap, so painting only copies it. Both
 * panes share one ViewContext, and the document's mode decides what is drawn and which editor call
 * gets the mouse. A left-button drag can start in one pane and end in the other: the pane that
 * captured the mouse asks its peer what lies under the release point.
 */
#include "panel/app/segmo_views.h"

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <cstdio>

namespace segmo {

namespace {

const wxColour kLightRed(255, 128, 128), kGrey(128, 128, 128), kDarkGrey(64, 64, 64), kBlue(0, 0, 255),
    kYellow(255, 255, 0);

// The form must take exactly one int; "S%02d" with 7 gives "S07". Text beyond 15 characters is cut
// to fit the buffer.
std::string Label(const char* form, int pin) {
  char text[16];
  std::snprintf(text, sizeof text, form, pin);
  return text;
}

}  // namespace

CZpeViewBase::CZpeViewBase(wxWindow* parent, ViewContext& context)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL),
      ctx_(context) {
  // With this style the system doesn't erase the background, so each OnDraw has to clear the whole
  // area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetScrollRate(1, 1);
  Bind(wxEVT_LEFT_DOWN, &CZpeViewBase::OnMouse, this);
  Bind(wxEVT_LEFT_UP, &CZpeViewBase::OnMouse, this);
  Bind(wxEVT_RIGHT_DOWN, &CZpeViewBase::OnMouse, this);
  Bind(wxEVT_MOTION, &CZpeViewBase::OnMouse, this);
}

void CZpeViewBase::SetScrollSizeIfChanged() {
  const Size s = ScrollSize();
  // An unchanged size leaves the scroll range alone on repeated updates.
  if (s == scroll_) return;
  scroll_ = s;
  SetVirtualSize(s.width, s.height);
}

void CZpeViewBase::OnDocUpdate(int /*hint*/) {
  SetScrollSizeIfChanged();
  Refresh(false);
}

bool CZpeViewBase::ScreenToLogical(const wxPoint& screen, wxPoint& logical) const {
  const wxPoint client = ScreenToClient(screen);
  const wxSize size = GetClientSize();
  // The client area is half-open: at width 200, x = 199 is inside and x = 200 is outside. The test
  // comes before scrolling is added, so cells scrolled out of sight can't be hit.
  if (client.x < 0 || client.y < 0 || client.x >= size.x || client.y >= size.y) return false;
  logical = CalcUnscrolledPosition(client);
  return true;
}

void CZpeViewBase::OnMouse(wxMouseEvent& event) {
  // Skipping lets the toolkit's own handling of the event go on as well.
  event.Skip();
  if (ctx_.doc == nullptr || !ctx_.doc->valid) return;
  MouseKind kind;
  if (event.LeftDown()) {
    kind = kLeftDown;
  } else if (event.RightDown()) {
    kind = kRightDown;
  } else if (event.LeftUp()) {
    kind = kLeftUp;
    // Capture ends before Mouse() runs, pairing the CaptureMouse() made when the editor accepted
    // an earlier action.
    if (HasCapture()) ReleaseMouse();
  } else {
    // Moves count only while the right button and Alt are held.
    if (!event.RightIsDown() || !(event.AltDown() || wxGetKeyState(WXK_ALT))) return;
    kind = kMouseMove;
  }
  const int code = ActionCode(kind, event.ShiftDown(), event.ControlDown());
  const wxPoint logical = CalcUnscrolledPosition(event.GetPosition());
  // The screen point goes along because, under capture, the pointer may be over the other pane,
  // where this pane's logical coordinates mean nothing.
  Mouse(code, logical, ClientToScreen(event.GetPosition()));
}

// Draws one circle for each unordered pair of pins: row i holds columns j < i, and pin i's label
// ends the row on the diagonal. With h = 16, the pair (1, 3) has its circle at x = 17, y = 49, 14
// pixels across. Labels show the chip's table entries, whereas IsShorted is asked by index.
void CZpeViewBase::DrawTriangle(wxDC& dc, bool digits) {
  const CSegmoDoc& doc = *ctx_.doc;
  const int count = std::min(digits ? doc.chip->digit_count : doc.chip->segment_count, kMaxPins);
  const auto& table = digits ? doc.chip->digits : doc.chip->segments;
  const int h = ctx_.metrics.h;
  dc.SetFont(ctx_.normal);
  dc.SetTextForeground(*wxBLACK);
  dc.SetPen(*wxBLACK_PEN);
  for (int i = 0; i < count; ++i) {
    const bool lcd = doc.chip->panel_type == paneldb::kLcdPanel;
    dc.DrawText(Label(digits ? (lcd ? "C%02d" : "D%02d") : "S%02d", table[i]), i * h, i * h);
    for (int j = 0; j < i; ++j) {
      dc.SetBrush(wxBrush(doc.IsShorted(digits, j, i) ? kLightRed : kGrey));
      dc.DrawEllipse(j * h + 1, i * h + 1, h - 2, h - 2);
    }
  }
}

// --- left view ---

CZpeView1::CZpeView1(wxWindow* parent, ViewContext& context) : CZpeViewBase(parent, context) {}

void CZpeView1::OnDocUpdate(int hint) {
  if (ctx_.doc->mode != seen_mode_) {
    // Stored before the callback, so an update made from inside it doesn't report the same mode
    // again.
    seen_mode_ = ctx_.doc->mode;
    if (on_mode_change) on_mode_change(seen_mode_);
  }
  RebuildBitmap();
  CZpeViewBase::OnDocUpdate(hint);
}

void CZpeView1::RebuildBitmap() {
  const CSegmoDoc& doc = *ctx_.doc;
  if (!doc.valid || doc.mode == kShortDefinition || doc.image.width <= 0 || doc.image.height <= 0) {
    bitmap_ = wxBitmap();
    return;
  }
  const Picture& p = doc.image;
  wxImage image(p.width, p.height, false);
  unsigned char* rgb = image.GetData();
  const int stride = Picture::Stride(p.width);
  for (int y = 0; y < p.height; ++y) {
    // Picture rows are stored bottom up in blue, green, red order, while wxImage wants top down
    // and red first. For a height of 40, y = 0 reads stored row 39.
    const uint8_t* row = &p.rows[static_cast<size_t>(p.height - 1 - y) * stride];
    for (int x = 0; x < p.width; ++x, rgb += 3) {
      rgb[0] = row[3 * x + 2];
      rgb[1] = row[3 * x + 1];
      rgb[2] = row[3 * x];
    }
  }
  const ZoomScale z = ZoomOf(doc.zoom);
  // Integer division can reach zero, as for 1 pixel at 1/2, so each side is held to at least 1.
  // Nearest-neighbour scaling keeps the picture's colours unblended.
  const int w = std::max(1, p.width * z.num / z.den), h = std::max(1, p.height * z.num / z.den);
  if (w != p.width || h != p.height) image.Rescale(w, h, wxIMAGE_QUALITY_NEAREST);
  bitmap_ = wxBitmap(image);
}

void CZpeView1::OnDraw(wxDC& dc) {
  const CSegmoDoc& doc = *ctx_.doc;
  const bool panel = doc.valid && doc.mode != kShortDefinition;
  dc.SetBackground(wxBrush(!doc.valid ? GetBackgroundColour() : panel ? kGrey : *wxWHITE));
  dc.Clear();
  if (!doc.valid) return;
  if (panel) {
    if (bitmap_.IsOk()) dc.DrawBitmap(bitmap_, 0, 0);
    return;
  }
  DrawTriangle(dc, false);
}

std::optional<Cell> CZpeView1::CellAtScreen(const wxPoint& screen) const {
  wxPoint logical;
  if (!ScreenToLogical(screen, logical)) return std::nullopt;
  return PanelPointToCell(*ctx_.doc, logical.x, logical.y);
}

void CZpeView1::Mouse(int code, const wxPoint& logical, const wxPoint& screen) {
  CSegmoDoc& doc = *ctx_.doc;
  if (doc.mode == kPanelDefinition) {
    const std::optional<Cell> cell = PanelPointToCell(doc, logical.x, logical.y);
    std::optional<Pair> release;
    // Only a left release looks into the right pane; the result stays empty if the point is
    // outside its client area.
    if (code == kLeftUp && right_) release = right_->PairAtScreen(screen);
    if (ctx_.editor->LeftDefinition(code, cell, release)) CaptureMouse();
  } else if (doc.mode == kShortDefinition) {
    ctx_.editor->Short(false, code, ctx_.metrics, logical.x, logical.y);
  }
}

// --- right view ---

CZpeView2::CZpeView2(wxWindow* parent, ViewContext& context) : CZpeViewBase(parent, context) {}

std::optional<Pair> CZpeView2::PairAtScreen(const wxPoint& screen) const {
  wxPoint logical;
  if (!ScreenToLogical(screen, logical)) return std::nullopt;
  return GridPointToPair(*ctx_.doc, ctx_.metrics, logical.x, logical.y);
}

void CZpeView2::OnDraw(wxDC& dc) {
  const CSegmoDoc& doc = *ctx_.doc;
  dc.SetBackground(wxBrush(doc.valid ? *wxWHITE : GetBackgroundColour()));
  dc.Clear();
  if (!doc.valid || doc.chip == nullptr) return;
  if (doc.mode == kShortDefinition) {
    DrawTriangle(dc, true);
    return;
  }
  const GridMetrics& m = ctx_.metrics;
  // Digits run across as columns and segments down as rows, both starting 3 * m.w from the edge to
  // leave room for the labels.
  const int origin = 3 * m.w, h = m.h;
  const int digits = std::min(doc.chip->digit_count, kMaxPins);
  const int segments = std::min(doc.chip->segment_count, kMaxPins);
  const bool lcd = doc.chip->panel_type == paneldb::kLcdPanel;
  dc.SetTextForeground(*wxBLACK);
  dc.SetFont(ctx_.turned);
  for (int i = 0; i < digits; ++i) {
    // Turned text runs upwards from its anchor: anchor it at the heading's foot.
    dc.DrawRotatedText(Label(lcd ? "C%02d" : "D%02d", doc.chip->digits[i]), origin + i * h, origin, 90);
  }
  dc.SetFont(ctx_.normal);
  for (int j = 0; j < segments; ++j) dc.DrawText(Label("S%02d", doc.chip->segments[j]), 0, origin + j * h);
  dc.SetPen(*wxBLACK_PEN);
  for (int i = 0; i < digits; ++i) {
    for (int j = 0; j < segments; ++j) {
      const int d = doc.chip->digits[i], s = doc.chip->segments[j];
      wxColour fill = kGrey;
      if (doc.mode == kEmulation) {
        // The table entries are range-checked before they index lit, so a pair with an entry
        // outside 0 to kMaxPins - 1 shows as dark.
        fill = d >= 0 && d < kMaxPins && s >= 0 && s < kMaxPins && doc.lit[d][s] ? kLightRed : kDarkGrey;
      } else {
        bool connected, selected;
        doc.QueryPair(d, s, connected, selected);
        fill = connected && selected ? kLightRed : connected ? kBlue : selected ? kYellow : kGrey;
      }
      dc.SetBrush(wxBrush(fill));
      // The circle sits one pixel inside its square cell: with m.w = 8 and h = 16, i = 2 and j = 1
      // give x = 57, y = 41.
      dc.DrawEllipse(origin + i * h + 1, origin + j * h + 1, h - 2, h - 2);
    }
  }
}

void CZpeView2::Mouse(int code, const wxPoint& logical, const wxPoint& screen) {
  CSegmoDoc& doc = *ctx_.doc;
  if (doc.mode == kPanelDefinition) {
    const Pair pins = GridPointToPins(doc, ctx_.metrics, logical.x, logical.y);
    std::optional<Cell> release;
    // Mirrors the left pane: a drag begun on the grid may end on a panel cell, found from the
    // screen point.
    if (code == kLeftUp && left_) release = left_->CellAtScreen(screen);
    if (ctx_.editor->RightDefinition(code, pins, release)) CaptureMouse();
  } else if (doc.mode == kShortDefinition) {
    ctx_.editor->Short(true, code, ctx_.metrics, logical.x, logical.y);
  }
}

}  // namespace segmo
