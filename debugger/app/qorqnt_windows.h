// A debugger window's view window in QorQnt: a view model with its dialog-bar
// controls along the top (the first row flows the model's labels and the
// controls in their column order), header texts the model lays out in cells
// (labels, a column header, an address column), an optional gutter left of the
// pane (CODE), and the pane's canvas or another content window below. Typed
// characters go to the pane's own typing before the grid's keys; Ctrl+C/X/V go
// to the view.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "debugger/windows/mem_pane.h"
#include "debugger/windows/wx/view_windows.h"

class CZemApp;

namespace qorqnt {

struct ModelLayout {
  // Rows of controls, each of the form line height, along the top.
  int controlRows = 0;
  // Added to the header texts' rows (a model whose row 0 is the column
  // header and has controls above it).
  int headerRowShift = 0;
  // Text rows between the control row and the pane (the column header).
  int headerRows = 0;
  // Cells left of the pane (an address column or the gutter).
  int paneColumn = 0;
  int template_id = 0;
  std::string title;
};

class ModelWindow : public dbgwin_wx::ViewWindow {
 public:
  ModelWindow(wxWindow* parent, dbgwin_wx::WindowApp& app, dbgwin::CViewBas& view, ModelLayout layout);
  ~ModelWindow() override;

  // The content below the control row: the view's pane on a canvas of ours
  // or a window the caller made (null pane then).
  // `canvas` is one the caller made on this window for the pane (a form's),
  // null for the plain pane canvas.
  dbgwin_wx::PaneCanvas* AttachPane(dbgwin::CWndText& pane, dbgwin_wx::PaneCanvas* canvas = nullptr);
  void AttachContent(wxWindow* content);
  // A control in control row `row` at a cell column (-1: after the last);
  // `widthCells` 0 takes the control's own width.
  void AddControl(wxWindow* control, int row, int column, int widthCells = 0);
  dbgwin_wx::ComboAdapter* AddCombo(dbgwin::CComboBas& combo, int row, int column, int widthCells);
  // A form's field: a combo over cells `firstCell` up to `endCell` of its
  // row, its drop-down button included.
  dbgwin_wx::ComboAdapter* AddFieldCombo(dbgwin::CComboBas& combo, int row, int firstCell, int endCell);
  dbgwin_wx::CheckAdapter* AddCheck(dbgwin::CCheckBas& check, int row, int column);
  dbgwin_wx::ButtonAdapter* AddButton(dbgwin::CButtonBas& button, int row, int column);
  // A button on the window's last line, below the pane or content: its x
  // and width for a client width.
  struct Span {
    int x;
    int width;
  };
  dbgwin_wx::ButtonAdapter* AddLastRowButton(dbgwin::CButtonBas& button, std::function<Span(int width)> span);
  // The models the window shows; they go after the window's children.
  void Own(std::shared_ptr<void> models) { m_models = std::move(models); }

  // The header's rows are the control rows' labels (a form), drawn at their
  // columns left of the controls.
  void SetLabelsInControlRows() { m_bLabelRows = true; }
  // The first row's controls start at their cell columns instead of a
  // cell after the control before.
  void SetFirstRowAtColumns() { m_bFirstRowAtColumns = true; }
  // The column header (header row 1) is drawn in the first control row,
  // from its cell column on, beside the controls left of it.
  void SetColumnHeaderInControlRow() { m_bHeaderInControlRow = true; }
  // Header texts, asked at each paint.
  void SetHeader(std::function<std::vector<dbgwin::HeaderText>()> header) { m_header = std::move(header); }
  // Extra drawing after the header (the CODE gutter, form boxes), and what
  // asks for the parts of it that show something else now (none: the
  // window around the pane is drawn again whenever the header may change).
  void SetPainter(std::function<void(wxDC&)> painter) { m_painter = std::move(painter); }
  void SetPainterRefresh(std::function<void()> refresh) { m_painterRefresh = std::move(refresh); }
  // A character for the pane's own typing; true when it took it.
  void SetCharHandler(std::function<bool(int)> handler) { m_onChar = std::move(handler); }
  // Called when the window goes, before the view.
  void SetOnGone(std::function<void()> gone) { m_gone = std::move(gone); }
  // The window's Delete key for the Edit menu: whether it would act now,
  // and the key itself.
  void SetDeleteKey(std::function<bool()> can, std::function<void()> run) {
    m_canDelete = std::move(can);
    m_delete = std::move(run);
  }

  // Where the pane (or content) starts, in client pixels.
  wxPoint PaneOrigin() const;
  int ControlRowHeight() const;
  // The last line's height: the form line or its tallest button; 0
  // without one.
  int LastRowHeight() const;
  // The x after the last control of a row.
  int ControlsEnd(int row) const;
  dbgwin::CViewBas& View() { return m_view; }
  dbgwin_wx::WindowApp& App() { return m_app; }
  dbgwin_wx::PaneCanvas* Canvas() { return m_canvas; }
  // Controls show their models again (states changed by commands).
  void RefreshControls();
  // The header shows the model's texts again: the texts that changed, and
  // what the painter draws that changed (a header the painter draws without
  // a refresh of its own: the window around the pane).
  void RefreshHeader();

  // The keyboard goes to the view's first tab stop (its pane), else to the
  // content or the first control.
  void SetFocus() override;

  // IViewHost
  std::vector<dbgwin::ViewChild> Children() override;
  bool PaneRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) override;
  std::string DocumentTitle() override;
  int TemplateId() override { return m_layout.template_id; }
  bool IsFormFrame() override { return !m_layout.title.empty() && m_layout.title[0] == '_'; }
  void SetMaxClientSize(int32_t width, int32_t height) override;
  CProfile* DefaultProfile() override;

  // The Edit menu: a focused field's text, else the pane's whole text;
  // the window's Delete key.
  bool CanSelectAll() override;
  void SelectAll() override;
  bool CanDelete() override { return m_canDelete && m_canDelete(); }
  void Delete() override {
    if (m_delete) m_delete();
  }

 private:
  void Place();
  void OnPaint(wxPaintEvent& event);
  // The header texts and where they are drawn.
  struct PlacedText {
    wxRect rect;
    std::string text;
  };
  std::vector<PlacedText> PlaceHeader() const;

  dbgwin_wx::WindowApp& m_app;
  dbgwin::CViewBas& m_view;
  ModelLayout m_layout;
  dbgwin_wx::PaneCanvas* m_canvas = nullptr;
  wxWindow* m_content = nullptr;
  struct Control {
    wxWindow* window;
    int row;
    int column;
    int widthCells;
    // Set for a button of the last line.
    std::function<Span(int)> span;
    // The width is `widthCells` cells, the toolkit's drop-down button
    // included (a form's field).
    bool cellsIncludeButton = false;
  };
  std::vector<Control> m_controls;
  std::vector<dbgwin_wx::CheckAdapter*> m_checks;
  std::vector<dbgwin_wx::ComboAdapter*> m_combos;
  std::function<std::vector<dbgwin::HeaderText>()> m_header;
  std::function<void(wxDC&)> m_painter;
  std::function<void()> m_painterRefresh;
  std::function<bool(int)> m_onChar;
  std::function<void()> m_gone;
  std::function<bool()> m_canDelete;
  std::function<void()> m_delete;
  std::shared_ptr<void> m_models;
  bool m_bLabelRows = false;
  bool m_bHeaderInControlRow = false;
  bool m_bFirstRowAtColumns = false;
  std::vector<PlacedText> m_shownHeader;  // as the last paint drew them
  // Where the first row's labels went, by their text.
  std::map<std::string, int> m_labelX;
};

}  // namespace qorqnt
