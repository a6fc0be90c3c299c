// The two scrolling views of the panel emulator's main window: the panel
// picture (or the segment-pin short triangle) on the left, the (digit,
// segment) grid (or the digit-pin short triangle) on the right. They draw
// the document and pass the mouse on to the editor logic as action codes.
#pragma once

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/scrolwin.h>

#include <functional>

#include "panel/doc/panel_doc.h"
#include "panel/doc/view_logic.h"

namespace segmo {

struct ViewContext {
  CSegmoDoc* doc = nullptr;
  CPanelEditor* editor = nullptr;
  GridMetrics metrics;
  wxFont normal, turned;
};

class CZpeView1;
class CZpeView2;

class CZpeViewBase : public wxScrolledWindow {
 public:
  CZpeViewBase(wxWindow* parent, ViewContext& context);
  // The document changed: scroll size and a full redraw (hint 1 keeps the
  // background).
  virtual void OnDocUpdate(int hint);
  // A screen point in this view's logical coordinates, when it lies in the
  // client area.
  bool ScreenToLogical(const wxPoint& screen, wxPoint& logical) const;

 protected:
  void OnMouse(wxMouseEvent& event);
  virtual void Mouse(int code, const wxPoint& logical, const wxPoint& screen) = 0;
  virtual Size ScrollSize() const = 0;
  void DrawTriangle(wxDC& dc, bool digits);
  void SetScrollSizeIfChanged();

  ViewContext& ctx_;
  Size scroll_{0, 0};
};

class CZpeView1 : public CZpeViewBase {
 public:
  CZpeView1(wxWindow* parent, ViewContext& context);
  void SetPeer(CZpeView2* right) { right_ = right; }
  void OnDocUpdate(int hint) override;
  void OnDraw(wxDC& dc) override;
  // The panel cell under a screen point.
  std::optional<Cell> CellAtScreen(const wxPoint& screen) const;
  // The mode seen at the last update (-1 at first), for the pane widths.
  int SeenMode() const { return seen_mode_; }
  std::function<void(int mode)> on_mode_change;

 private:
  void Mouse(int code, const wxPoint& logical, const wxPoint& screen) override;
  Size ScrollSize() const override { return LeftScrollSize(*ctx_.doc, ctx_.metrics); }
  void RebuildBitmap();

  CZpeView2* right_ = nullptr;
  wxBitmap bitmap_;
  int seen_mode_ = -1;
};

class CZpeView2 : public CZpeViewBase {
 public:
  CZpeView2(wxWindow* parent, ViewContext& context);
  void SetPeer(CZpeView1* left) { left_ = left; }
  void OnDraw(wxDC& dc) override;
  std::optional<Pair> PairAtScreen(const wxPoint& screen) const;

 private:
  void Mouse(int code, const wxPoint& logical, const wxPoint& screen) override;
  Size ScrollSize() const override { return RightScrollSize(*ctx_.doc, ctx_.metrics); }

  CZpeView1* left_ = nullptr;
};

}  // namespace segmo
