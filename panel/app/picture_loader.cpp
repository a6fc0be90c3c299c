/*
 * Turns a picture file into the bottom-up rows a panel document holds. LoadPicturePixels reads the
 * whole file and looks at its bytes: a metafile is parsed into shapes that DrawMetafile paints in
 * list order on a white bitmap, while any other file goes to the toolkit's image decoders. Both
 * ways end in PictureOf, which converts the toolkit's pixel layout. The output picture is assigned
 * only after the pixels have been obtained, so a failed call leaves it as it was.
 */
#include "panel/app/picture_loader.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/gdicmn.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "platform/file.h"

namespace segmo {

namespace {

constexpr uint64_t kMaxPictureFile = uint64_t{256} << 20;

// A wxImage holds red, green, blue from the top row down; the picture wants blue first and the
// bottom row first. With h = 3, source row 0 is written to row 2. Stride bytes beyond the 3 * w
// colour bytes keep the zero they were assigned.
Picture PictureOf(const wxImage& image) {
  Picture out;
  const int w = image.GetWidth(), h = image.GetHeight();
  out.width = w;
  out.height = h;
  const int stride = Picture::Stride(w);
  out.rows.assign(static_cast<size_t>(stride) * h, 0);
  const unsigned char* rgb = image.GetData();
  for (int y = 0; y < h; ++y) {
    uint8_t* row = &out.rows[static_cast<size_t>(h - 1 - y) * stride];
    for (int x = 0; x < w; ++x, rgb += 3) {
      row[3 * x] = rgb[2];
      row[3 * x + 1] = rgb[1];
      row[3 * x + 2] = rgb[0];
    }
  }
  return out;
}

wxColour Colour(MetaColour c) { return wxColour(c.r, c.g, c.b); }

void DrawOutline(wxGraphicsContext& gc, const MetaShape& s) {
  wxGraphicsPath path = gc.CreatePath();
  size_t at = 0;
  for (uint32_t n : s.figures) {
    // Each figure takes the next n points. An empty figure, or a count that would run past the
    // points, ends the path; the figures before it are still drawn.
    if (n == 0 || at + n > s.points.size()) break;
    path.MoveToPoint(s.points[at].x, s.points[at].y);
    for (size_t i = 1; i < n; ++i) path.AddLineToPoint(s.points[at + i].x, s.points[at + i].y);
    if (s.kind == MetaShape::kArea) path.CloseSubpath();
    at += n;
  }
  // The fill comes before the stroke, so the outline lies on top of the area's edge.
  if (s.kind == MetaShape::kArea && s.fill) {
    gc.SetBrush(wxBrush(Colour(s.brush)));
    gc.FillPath(path, s.winding ? wxWINDING_RULE : wxODDEVEN_RULE);
  }
  if (s.stroke) {
    // Without smoothing a one-pixel line on a whole coordinate covers the
    // pixels of that column or row, as the pictures' own drawing does.
    gc.SetPen(wxPen(Colour(s.pen), std::max(1, static_cast<int>(std::lround(s.pen_width)))));
    gc.StrokePath(path);
  }
}

void DrawText(wxGraphicsContext& gc, const MetaShape& s) {
  // A pixel width of 0 leaves the character width to the toolkit, and the height is held to at
  // least one pixel.
  const wxFont font(wxSize(0, std::max(1, static_cast<int>(std::lround(s.font_height)))), wxFONTFAMILY_SWISS,
                    s.italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL,
                    s.weight >= 600 ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL, false, wxString::FromUTF8(s.face));
  gc.SetFont(font, Colour(s.text_colour));
  const wxString text = wxString::FromUTF8(s.text);
  double w = 0, h = 0, descent = 0, leading = 0;
  gc.GetTextExtent(text, &w, &h, &descent, &leading);
  // The anchor's place in the text's box, turned with the text.
  const double u = s.halign == MetaShape::kCentre ? w / 2 : s.halign == MetaShape::kRight ? w : 0;
  const double v = s.valign == MetaShape::kBaseline ? h - descent : s.valign == MetaShape::kBottom ? h : 0;
  const double a = s.angle * std::numbers::pi / 180;
  // The toolkit wants the box's top left corner, so the anchor's offset (u, v) is turned by the
  // angle and subtracted. At 90 degrees with u = 20 and v = 0, x stays at the anchor and y becomes
  // 20 more: the text starts below the anchor and runs up through it.
  const double x = s.points[0].x - (u * std::cos(a) + v * std::sin(a));
  const double y = s.points[0].y - (-u * std::sin(a) + v * std::cos(a));
  if (s.opaque) {
    gc.DrawText(text, x, y, a, gc.CreateBrush(wxBrush(Colour(s.background))));
  } else {
    gc.DrawText(text, x, y, a);
  }
}

// The pixels whose centres lie in the destination box, each taking the
// source pixel under it: stretched without smoothing, and no larger than the
// part of the box inside the picture.
void DrawImage(wxGraphicsContext& gc, const MetaShape& s, int width, int height) {
  // The pixel copy below indexes rgb without checks, so its size must match the dimensions
  // exactly, and two points are needed as the box's corners.
  if (s.image_width <= 0 || s.image_height <= 0 ||
      s.rgb.size() != static_cast<size_t>(s.image_width) * s.image_height * 3 || s.points.size() < 2) {
    return;
  }
  const MetaPoint a = s.points[0], b = s.points[1];
  const double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  // Pixel x has its centre at x + 0.5, so ceil(x0 - 0.5) is the first one inside. A box from 1.2
  // to 3.6 gives left 1 and right 4, that is pixels 1, 2 and 3. Clamping before the cast keeps
  // far-off coordinates within int range.
  const int left = static_cast<int>(std::clamp(std::ceil(x0 - 0.5), 0.0, static_cast<double>(width)));
  const int right = static_cast<int>(std::clamp(std::ceil(x1 - 0.5), 0.0, static_cast<double>(width)));
  const int top = static_cast<int>(std::clamp(std::ceil(y0 - 0.5), 0.0, static_cast<double>(height)));
  const int bottom = static_cast<int>(std::clamp(std::ceil(y1 - 0.5), 0.0, static_cast<double>(height)));
  if (right <= left || bottom <= top) return;
  wxImage image(right - left, bottom - top, false);
  unsigned char* out = image.GetData();
  const auto source = [](double at, double from, double to, int count, bool mirrored) {
    // With 2 source pixels over a box from 0 to 4, a centre at 2.5 gives 1.25 and so index 1, or 0
    // when mirrored. A second corner left of or above the first is what asks for mirroring.
    const int i = std::clamp(static_cast<int>((at - from) / (to - from) * count), 0, count - 1);
    return mirrored ? count - 1 - i : i;
  };
  for (int y = top; y < bottom; ++y) {
    const int sy = source(y + 0.5, y0, y1, s.image_height, b.y < a.y);
    for (int x = left; x < right; ++x, out += 3) {
      const int sx = source(x + 0.5, x0, x1, s.image_width, b.x < a.x);
      std::memcpy(out, &s.rgb[(static_cast<size_t>(sy) * s.image_width + sx) * 3], 3);
    }
  }
  gc.DrawBitmap(wxBitmap(image), left, top, right - left, bottom - top);
}

}  // namespace

bool DrawMetafile(const Metafile& m, Picture& out) {
  if (m.width <= 0 || m.height <= 0) return false;
  wxBitmap bitmap(m.width, m.height, 24);
  if (!bitmap.IsOk()) return false;
  {
    // This block ends the graphics context and then the device context, which completes the
    // drawing and releases the bitmap before its pixels are read below.
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc) return false;
    // Exact colours: element boundaries come from them.
    gc->SetAntialiasMode(wxANTIALIAS_NONE);
    for (const MetaShape& s : m.shapes) {
      if (s.kind == MetaShape::kText) {
        // DrawText reads the first point as its anchor, so a text without points is skipped.
        if (!s.points.empty()) DrawText(*gc, s);
      } else if (s.kind == MetaShape::kImage) {
        DrawImage(*gc, s, m.width, m.height);
      } else {
        DrawOutline(*gc, s);
      }
    }
  }
  out = PictureOf(bitmap.ConvertToImage());
  return true;
}

bool LoadPicturePixels(const std::string& path, Picture& out, std::string& message) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes, nullptr, kMaxPictureFile)) {
    message = platform::FileExists(path) ? "Bitmap file read error!" : "Bitmap file open error!";
    return false;
  }
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (SniffMetafile(data) != MetafileKind::kNone) {
    int dpi = wxGetDisplayPPI().y;
    // A display that reports no usable resolution is taken as 96 dots per inch, since the
    // metafile's size in pixels is worked out from this number.
    if (dpi <= 0) dpi = 96;
    Metafile metafile;
    std::string error;
    if (!ReadMetafile(data, dpi, metafile, &error)) {
      message = "The picture cannot be decoded: " + error + ".";
      return false;
    }
    if (!DrawMetafile(metafile, out)) {
      message = "The picture cannot be drawn.";
      return false;
    }
    return true;
  }
  wxImage image;
  {
    // Silences the toolkit's own log messages while decoding, so the user sees only the message
    // returned here.
    wxLogNull quiet;
    if (!image.LoadFile(wxString::FromUTF8(path)) || !image.IsOk()) {
      message = "The picture cannot be decoded.";
      return false;
    }
  }
  const int w = image.GetWidth(), h = image.GetHeight();
  // The width is widened to 64 bits before the multiplication, so the product cannot overflow.
  if (w <= 0 || h <= 0 || w > kMaxPanelSide || h > kMaxPanelSide || int64_t{w} * h > kMaxPanelCells) {
    message = "The picture is too large for a panel.";
    return false;
  }
  out = PictureOf(image);
  return true;
}

}  // namespace segmo
