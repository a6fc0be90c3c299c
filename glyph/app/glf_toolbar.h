// The editor's tool bar ("Tool"): the file and edit buttons, the palette
// window, the font-configuration and edit-mode lists and the magnification
// and placement buttons. Its groups wrap onto a second row in a narrow
// window instead of falling off the end. Update() follows the active view
// at idle time.
#pragma once

#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/control.h>
#include <wx/panel.h>

#include <array>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "glyph/doc/glf_doc.h"

namespace glyph {

class GlfView;

// The palette window: the two pen swatches and the colour cells of the
// active view's depth; clicks post colour commands to `target`.
class GlfPaletteWindow : public wxControl {
 public:
  GlfPaletteWindow(wxWindow* parent, wxWindow* target, wxSize size);
  // False when nothing changed since the last call.
  bool ShowPalette(int size, const Colour* colours, int left, int right);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnClick(wxMouseEvent& event);

  wxWindow* m_target;
  int m_size = 0, m_left = -1, m_right = -1;
  std::array<Colour, 16> m_colours{};
};

class GlfToolBar : public wxPanel {
 public:
  // `state` tells whether a command is enabled and whether it is checked.
  using CommandState = std::function<void(int command, bool& enabled, bool& checked)>;
  GlfToolBar(wxWindow* parent, wxWindow* target, CommandState state);
  // Follows the active view (nullptr: none) and the commands' states.
  void Update(GlfView* view);
  // The button of `command`, or nullptr.
  wxWindow* Button(int command) const;
  GlfPaletteWindow* Palette() { return m_palette; }
  wxChoice* ConfigList() { return m_configs; }
  wxChoice* ModeList() { return m_modes; }
  // The bar's height when its buttons wrap at `width`: the frame sets it at
  // every size, since the panel would keep the height of the narrowest
  // width it met (the frame's first, before the window manager sized it)
  // and leave an empty band below the buttons.
  int HeightFor(int width);

 private:
  void Post(int command);
  void AddButtons(wxSizer* group, std::span<const struct ToolButton> buttons);

  wxWindow* m_target;
  CommandState m_state;
  struct Tool {
    int command;
    wxBitmapButton* button;
    bool checkable, checked;
  };
  std::vector<Tool> m_buttons;
  GlfPaletteWindow* m_palette = nullptr;
  wxChoice* m_configs = nullptr;
  wxChoice* m_modes = nullptr;
  static constexpr int kRowsBorder = 3;
  wxSizer* m_rows = nullptr;  // the wrapping rows of buttons
  wxWindow* m_edge = nullptr;  // the line below them
  const chipdb::CChipDB* m_chip = nullptr;
  int m_config = -1, m_mode = -1;
  bool m_had_view = true;
};

// Sends command `command` to `target` as a menu event.
void PostCommand(wxWindow* target, int command);

}  // namespace glyph
