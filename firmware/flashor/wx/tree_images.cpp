/*
 * Draws the tree's pictures in code, one bitmap for each image number. Draw first looks the number
 * up in kDevices, which covers plain devices and the updater's device states, and otherwise falls
 * to a switch over the remaining entry types. MakeTreeImages collects the bitmaps in number order,
 * so an entry type or state serves directly as the index into the list, while TreeImage also gives
 * single pictures for the legend.
 */
#include "firmware/flashor/wx/tree_images.h"

#include <wx/dcmemory.h>

#include "firmware/flashor/rvt_dlg_model.h"

namespace flashor {

namespace {

const wxColour kInk(60, 60, 70);

// A small device body with a cable, the shape every device picture shares.
void Device(wxDC& dc, const wxColour& body) {
  dc.SetPen(wxPen(kInk));
  dc.SetBrush(wxBrush(body));
  dc.DrawRoundedRectangle(3, 3, 13, 10, 2);
  dc.DrawLine(16, 8, 22, 8);
  dc.DrawRectangle(19, 6, 3, 5);
}

// A badge in the lower right corner: the state of an updater device.
void Badge(wxDC& dc, const wxColour& colour) {
  // A lightness below 100 darkens, so the rim is a deeper shade of the badge's own colour.
  dc.SetPen(wxPen(colour.ChangeLightness(60)));
  dc.SetBrush(wxBrush(colour));
  dc.DrawCircle(17, 10, 5);
  // Left selected for DrawGlyph, which sets no pen itself and so must come straight after Badge.
  dc.SetPen(wxPen(*wxWHITE, 2));
}

enum class Glyph { kNone, kCheck, kDown, kClock, kBars, kCross };

struct DeviceLook {
  int image;
  wxColour body;
  wxColour badge;  // unused with kNone
  Glyph glyph;
};

// Devices, and the updater's devices in each of their states.
const DeviceLook kDevices[] = {
    {kEntryDevice, {190, 190, 190}, {}, Glyph::kNone},
    {kImageLatest, {190, 190, 190}, {40, 110, 210}, Glyph::kCheck},
    {kImageToUpdate, {250, 210, 90}, {240, 140, 20}, Glyph::kDown},
    {kImageQueued, {250, 210, 90}, {120, 120, 200}, Glyph::kClock},
    {kImageUpdating, {250, 230, 60}, {230, 190, 0}, Glyph::kBars},
    {kImageUpdated, {170, 220, 170}, {30, 160, 60}, Glyph::kCheck},
    {kImageFailed, {240, 170, 170}, {210, 30, 30}, Glyph::kCross},
};

void DrawGlyph(wxDC& dc, Glyph glyph) {
  switch (glyph) {
    case Glyph::kCheck:
      dc.DrawLine(14, 10, 16, 12);
      dc.DrawLine(16, 12, 20, 7);
      break;
    case Glyph::kDown:
      dc.DrawLine(17, 6, 17, 13);
      dc.DrawLine(14, 10, 17, 13);
      dc.DrawLine(20, 10, 17, 13);
      break;
    case Glyph::kClock:
      dc.DrawLine(17, 7, 17, 10);
      dc.DrawLine(17, 10, 20, 10);
      break;
    case Glyph::kBars:
      dc.DrawLine(14, 9, 20, 9);
      dc.DrawLine(14, 12, 20, 12);
      break;
    case Glyph::kCross:
      dc.DrawLine(14, 7, 20, 13);
      dc.DrawLine(20, 7, 14, 13);
      break;
    case Glyph::kNone:
      break;
  }
}

void Draw(wxDC& dc, int index) {
  for (const DeviceLook& look : kDevices) {
    if (look.image != index) continue;
    Device(dc, look.body);
    if (look.glyph != Glyph::kNone) {
      Badge(dc, look.badge);
      DrawGlyph(dc, look.glyph);
    }
    return;
  }
  // Reached only by numbers that kDevices does not hold.
  switch (index) {
    case kEntryComputer:
      dc.SetPen(wxPen(kInk));
      dc.SetBrush(wxBrush(wxColour(120, 170, 230)));
      dc.DrawRectangle(4, 1, 16, 11);
      dc.DrawLine(12, 12, 12, 14);
      dc.DrawLine(7, 14, 18, 14);
      break;
    case kEntryController:
      dc.SetPen(wxPen(kInk));
      dc.SetBrush(wxBrush(wxColour(90, 150, 90)));
      dc.DrawRectangle(6, 3, 12, 10);
      // Four legs on each long side, at x = 7, 10, 13 and 16.
      for (int x = 7; x < 18; x += 3) {
        dc.DrawLine(x, 1, x, 3);
        dc.DrawLine(x, 13, x, 15);
      }
      break;
    case kEntryHub:
      dc.SetPen(wxPen(kInk));
      dc.SetBrush(wxBrush(wxColour(200, 200, 210)));
      dc.DrawRectangle(2, 4, 20, 8);
      dc.SetBrush(wxBrush(kInk));
      // Four ports, at x = 4, 9, 14 and 19.
      for (int x = 4; x < 20; x += 5) dc.DrawRectangle(x, 7, 3, 2);
      break;
    case kEntryNoDevice:
      dc.SetPen(wxPen(wxColour(150, 150, 150), 1, wxPENSTYLE_DOT));
      // The inside keeps the white background, so it turns transparent with the mask and only the
      // dotted outline shows.
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawRectangle(5, 4, 14, 8);
      break;
    case kEntryComposite:
      dc.SetPen(wxPen(kInk));
      dc.SetBrush(wxBrush(wxColour(210, 190, 140)));
      // Back to front: each box covers part of the one before, giving a stack.
      dc.DrawRectangle(7, 1, 12, 8);
      dc.DrawRectangle(4, 4, 12, 8);
      dc.DrawRectangle(1, 7, 12, 8);
      break;
    // An unknown number draws nothing, and its bitmap comes out fully transparent.
    default:
      break;
  }
}

}  // namespace

wxBitmap TreeImage(int index) {
  wxBitmap bitmap(kImageWidth, kImageHeight, 24);
  {
    // The inner block ends the DC's hold on the bitmap before the mask is made from its pixels.
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    Draw(dc, index);
  }
  // White is the transparent colour of the strip.
  bitmap.SetMask(new wxMask(bitmap, *wxWHITE));
  return bitmap;
}

// The caller owns the list; BuildControls passes it on with AssignImageList.
wxImageList* MakeTreeImages() {
  auto* list = new wxImageList(kImageWidth, kImageHeight, true, kImageCount);
  // Numbers without a picture are added as well, since skipping one would shift the index of those
  // after it.
  for (int i = 0; i < kImageCount; ++i) list->Add(TreeImage(i));
  return list;
}

}  // namespace flashor
