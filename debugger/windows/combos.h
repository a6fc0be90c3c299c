// The dialog-bar and form combo boxes as models. A combo that drives the
// debugger builds one command line and hands it to the executor; a form
// field only holds a value. The model keeps the items, the selection, the
// edit text and its selection; the toolkit adapter mirrors them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "debugger/windows/window_services.h"

class CProfile;

namespace dbgwin {

class CDropData;

class IComboHost {
 public:
  virtual ~IComboHost() = default;
  // The model changed (items, selection or text): show it.
  virtual void Changed() {}
  // Gives the keyboard focus back to the parent window.
  virtual void FocusParent() {}
  // After a pick from a form field's list, once the list has closed: the
  // field shows no edit selection and the form window itself has the
  // keyboard, so Enter is the form's (its OK).
  virtual void FocusForm() {}
  // WM_COMMAND with this id (notification 0) to the parent form.
  virtual void CommandToParent(int) {}
};

class CComboBas {
 public:
  CComboBas(IWindowApp& app, int id, bool editable) : m_app(app), m_nId(id), m_bEditable(editable) {}
  virtual ~CComboBas() = default;
  void SetHost(IComboHost* host) { m_pHost = host; }
  int Id() const { return m_nId; }
  bool Editable() const { return m_bEditable; }

  void SetItems(std::vector<std::string> items);
  // Selects an item and shows its text (-1: none).
  void Select(int index);
  // Selects the item whose text equals `text` exactly; none leaves it alone.
  bool SelectExact(const std::string& text);
  void SetText(const std::string& text);  // caret at the end, nothing selected
  void SelectAllText();
  std::string SelectedText() const;

  // Input, normalised by the adapter.
  virtual void OnPick(int) {}                   // a list choice
  virtual void OnEditUpdate(const std::string& typed) { SetText(typed); }
  // Enter in the edit field; true when consumed. A field that takes Enter
  // says so beforehand: what it runs may close its own window, so the
  // adapter calls OnEnter once the toolkit's key handler has returned.
  virtual bool TakesEnter() const { return false; }
  virtual bool OnEnter(bool) { return false; }
  virtual void OnFocus() {}

  // Clipboard operations on the edit selection, through the application
  // clipboard item (text only).
  bool CanCopy() const { return m_nEditStart < m_nEditEnd; }
  void ClipCopy();
  void ClipCut();
  // The field's text followed directly by the item's text.
  void ClipDrop(const CDropData& item);
  // The selection (or nothing, at the caret) replaced by the clipboard text,
  // which is then selected.
  void ClipPaste();

  std::vector<std::string> m_items;
  int m_nSelection = -1;
  std::string m_strText;
  size_t m_nEditStart = 0, m_nEditEnd = 0;  // edit selection, byte offsets

 protected:
  void Changed() {
    if (m_pHost != nullptr) m_pHost->Changed();
  }
  void FocusParent() {
    if (m_pHost != nullptr) m_pHost->FocusParent();
  }
  void FocusForm() {
    if (m_pHost != nullptr) m_pHost->FocusForm();
  }

  IWindowApp& m_app;
  IComboHost* m_pHost = nullptr;
  int m_nId;
  bool m_bEditable;
};

// The text up to the first character not in `allowed` (edit filters).
std::string FilterLeading(const std::string& text, const char* allowed);

// A drop-down list whose choice runs one command. After the command the
// combo either reads its host's state again and shows it (so a failed
// command shows the old state) or leaves its selection as picked.
struct ChoiceSpec {
  int id;
  std::vector<std::string> items;
  std::vector<std::string> commands;  // one per item
  bool reread;
};

class CComboChoice : public CComboBas {
 public:
  // `state` answers the item that shows the host's state, -1 to leave the
  // selection alone.
  CComboChoice(IWindowApp& app, ChoiceSpec spec, std::function<int()> state);
  void OnPick(int index) override;
  void Refresh();  // reads the state and selects its item
  // Takes a new list in place, so a control showing this combo stays bound
  // to it (the code window's list changes with the loaded program).
  void SetChoices(ChoiceSpec choices);

 protected:
  ChoiceSpec m_spec;
  std::function<int()> m_state;
};

// The choice combos of the break, port, RAM and ROM windows.
ChoiceSpec ComboBrk1Spec();
ChoiceSpec ComboBrk2Spec();
ChoiceSpec ComboBrk3Spec();
ChoiceSpec ComboPotSpec();
ChoiceSpec ComboRam1Spec();
ChoiceSpec ComboRam2Spec();
ChoiceSpec ComboRom1Spec();
// The code window's mode list: three modes, then the program's source files
// (file-name part, upper case); a file's name travels quoted.
ChoiceSpec ComboCodSpec(const std::vector<std::string>& sourceFiles);
// Index of the block's state in the break window's three combos.
int ComboBrk1Index(uint32_t hardwareBreak);  // 1 Break, 0 Disable, else -1
int ComboBrk3Index(uint32_t softwareBreak);  // nonzero Enable, zero Disable
// The item of a number list (condition, RAM and ROM modes: "Cond1" to
// "Cond4", "MODE0" to "MODE3") that shows `number`, the list running from
// `first` to `first` + 3; -1 for a number the list does not have.
int ComboNumberIndex(int number, int first);

// The word-space bank field: hexadecimal digits, upper case, the last two.
class CComboZem : public CComboBas {
 public:
  explicit CComboZem(IWindowApp& app);
  void OnEditUpdate(const std::string& typed) override;
  void OnPick(int index) override;
};

// A form field filtered to decimal (length) or hexadecimal (offset) digits.
class CComboDigits : public CComboBas {
 public:
  CComboDigits(IWindowApp& app, int id, bool hex, std::vector<std::string> items);
  void OnEditUpdate(const std::string& typed) override;

 private:
  bool m_bHex;
};
CComboDigits MakeComboWps5(IWindowApp& app);
CComboDigits MakeComboWps6(IWindowApp& app);

// The new-watch-point form's pattern field: every change goes to the form.
class CComboWps2 : public CComboBas {
 public:
  explicit CComboWps2(IWindowApp& app);
  void OnEditUpdate(const std::string& typed) override;
  void OnPick(int index) override;
};

// A form field that only holds a value the form reads when it is
// confirmed: the trigger form's condition (5210), the new-watch-point form's
// type (5412) and display (5413) lists, the breakpoint form's address field.
class CComboField : public CComboBas {
 public:
  CComboField(IWindowApp& app, int id, bool editable, std::vector<std::string> items, int selected);
  void OnPick(int index) override;
};
CComboField MakeComboHbp1(IWindowApp& app, int selected);
CComboField MakeComboWps3(IWindowApp& app);
CComboField MakeComboWps4(IWindowApp& app);
// The breakpoint form's field lists the code symbols that start an
// instruction, in symbol-table order. `symbolAt` fills a symbol by index
// (false past the last); `instructionStart` tests an address.
CComboField MakeComboSbp2(IWindowApp& app, const std::function<bool(uint32_t, std::string&, uint32_t&, uint32_t&)>& symbolAt,
                          const std::function<bool(uint32_t)>& instructionStart);

// The code window's search field with its ten-entry history.
class CComboCds : public CComboBas {
 public:
  static constexpr size_t kEntries = 10;
  static constexpr size_t kEntrySize = 257;  // 256 characters and a zero
  // String 22206, shown until the first search of the process.
  static constexpr const char* kPromptText = "Enter search word";

  explicit CComboCds(IWindowApp& app);
  void LoadHistory(CProfile& profile, const std::string& prefix);
  void SaveHistory(CProfile& profile, const std::string& prefix) const;
  // The text to search, or false when the field is empty.
  bool AddToHistory(std::string& text);
  bool TakesEnter() const override { return true; }
  bool OnEnter(bool shift) override;
  void OnFocus() override;

  std::vector<std::string> m_history;  // most recent first, kEntries of them
  std::string m_strLastSearch;
  static bool s_bNoSearchYet;
};

// The USER window's command line: Enter runs the line and keeps the last
// ten, newest first.
class CComboUsr : public CComboBas {
 public:
  static constexpr size_t kHistory = 10;
  explicit CComboUsr(IWindowApp& app);
  bool TakesEnter() const override { return true; }
  bool OnEnter(bool shift) override;
  void OnFocus() override { SelectAllText(); }
};

}  // namespace dbgwin
