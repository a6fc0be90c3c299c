// The dialog-bar controls as toolkit adapters over their models: a push
// button, a check box, a combo box and the USER window's read-only output.
// Each mirrors its model and passes the user's input on; the models decide
// what a press, a pick or an Enter does.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include <deque>
#include <optional>
#include <string>

#include "debugger/windows/buttons.h"
#include "debugger/windows/combos.h"
#include "debugger/windows/user_window.h"
#include "gui/app_shell.h"

namespace dbgwin_wx {

// Byte offsets of ANSI text and character positions of the toolkit's UTF-8
// text, converted through the code page.
long AnsiOffsetToPosition(const std::string& ansi, size_t offset);
size_t PositionToAnsiOffset(const wxString& shown, long position);

class ButtonAdapter : public wxButton {
 public:
  ButtonAdapter(wxWindow* parent, dbgwin::CButtonBas& model);

 private:
  dbgwin::CButtonBas& m_model;
};

// The check box shows the model's state; a click hands the model its
// command and the box keeps showing the state until it is refreshed.
class CheckAdapter : public wxCheckBox {
 public:
  CheckAdapter(wxWindow* parent, dbgwin::CCheckBas& model);
  void RefreshFromModel();

 private:
  dbgwin::CCheckBas& m_model;
};

// The platform's cut, copy and paste keys: Ctrl+X, Ctrl+C, Ctrl+V and
// Shift+Delete, Ctrl+Insert, Shift+Insert.
enum class ClipboardOp { kNone, kCopy, kCut, kPaste };
ClipboardOp ClipboardKeyOf(const wxKeyEvent& event);

class ComboAdapter : public wxComboBox, public dbgwin::IComboHost {
 public:
  // `clipboard` is taken in before a paste; may be null.
  ComboAdapter(wxWindow* parent, dbgwin::CComboBas& model, dbgwin::ClipboardBridge* clipboard,
               wxWindowID id = wxID_ANY);
  ~ComboAdapter() override;

  dbgwin::CComboBas& Model() { return m_model; }
  // IComboHost
  void Changed() override;
  void FocusParent() override;
  void FocusForm() override;
  void CommandToParent(int id) override;
  // The control's edit selection into the model.
  void SyncSelection();
  void Paste();
  // A cut, copy or paste key of the platform's on an editable field, done
  // through the application clipboard item; false for any other key.
  bool ClipboardKey(const wxKeyEvent& event);

 private:
  void OnKeyDown(wxKeyEvent& event);

  dbgwin::CComboBas& m_model;
  dbgwin::ClipboardBridge* m_clipboard;
  std::vector<std::string> m_shownItems;
  bool m_bMirroring = false;
  // Whether Shift was held with the last Return pressed in the field.
  std::optional<bool> m_enterShift;
};

// The USER window's output: a read-only multi-line text the model appends
// to and trims from the front.
class RichOutput : public wxTextCtrl, public dbgwin::IRichHost, public gui::IWheelScrollable {
 public:
  RichOutput(wxWindow* parent, dbgwin::CRichUsr& model, const wxFont& font, wxWindowID id = wxID_ANY);
  ~RichOutput() override;

  // IRichHost
  void RemoveLeading(size_t chars) override;
  void Append(const std::string& text) override;
  void ScrollToLine(int32_t firstVisible) override;
  // The control's selection into the model (byte offsets).
  void SyncSelection();
  // Puts the text that arrived since the last turn of the loop in.
  void Flush();
  // gui::IWheelScrollable: the program's wheel routing scrolls the text by
  // its lines and characters.
  void WheelScrollLine(bool up) override;
  void WheelScrollColumn(bool left) override;

 private:
  void OnLeftDown(wxMouseEvent& event);
  void Schedule();

  dbgwin::CRichUsr& m_model;
  // Per line of the text: its length in the model's bytes and in the
  // control's characters, so trimming whole lines needs no text scan.
  struct LineLength {
    size_t bytes = 0;
    long chars = 0;
  };
  std::deque<LineLength> m_lines{LineLength{}};
  wxString m_pending;
  bool m_bFlushPending = false;
  bool m_bFollow = false;
};

}  // namespace dbgwin_wx
