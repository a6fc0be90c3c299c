// The function-key guide bar along the bottom of the main frame (1260), and
// the key sheet of KD alone ("Set PF-Key"). Its buttons, F1-F10 and Ctrl+A-Z
// run the keys' commands; a right click on a button offers its key's four
// commands and "Set PF-Key". KD ON/OFF/ONOFF and View > Function Key Guide
// show and hide the bar.
#pragma once

#include <wx/panel.h>
#include <wx/propdlg.h>

#include <array>
#include <functional>
#include <string>

#include "debugger/session/frame/pf_keys.h"

class wxButton;
class wxTextCtrl;
class wxWindow;

namespace qorqnt {

// Ten buttons with the labels of the shift state held; a button runs its
// key, a right click on it shows its key's menu.
class GuideBar : public wxPanel {
 public:
  // `keyMenu` shows a button's menu (its key 0-9).
  GuideBar(wxWindow* parent, std::function<void(int)> keyMenu);
  void SetLabels(const std::array<std::string, kPfKeys>& labels);
  std::array<std::string, kPfKeys> Labels() const;

 private:
  // Ten equal buttons across the parent's width, as high as the font asks.
  GuideBarMetrics Metrics() const;
  void Resize();
  std::array<wxButton*, kPfKeys> m_buttons{};
};

// A page per shift state with each key's label and command, and a page of
// the Ctrl letters' commands.
class PfKeySheet : public wxPropertySheetDialog {
 public:
  PfKeySheet(wxWindow* parent, const PfKeyTable& table);
  // The fields as typed, into `table`.
  void CopyTo(PfKeyTable& table) const;

 private:
  std::array<wxTextCtrl*, kPfEntries> m_labels{};
  std::array<wxTextCtrl*, kPfEntries> m_commands{};
  std::array<wxTextCtrl*, kCtrlLetters> m_letters{};
};

}  // namespace qorqnt
