// What the launcher needs of its front end: the error dialog, help, the
// modal loader dialog and its controls. The logic never draws; a front end
// (the console one, or a windowed one) implements these.
#pragma once

#include <string>
#include <vector>

namespace launcher {

class CZem71Dlg;

enum class ErrorKind { kOk, kYesNo };

// The buttons' numbers, which the error dialog returns.
inline constexpr int kChoiceOk = 1;
inline constexpr int kChoiceYes = 6;
inline constexpr int kChoiceNo = 7;

struct LoaderError {
  ErrorKind kind = ErrorKind::kOk;
  int messageId = 0;
  std::string description;  // the message's text with its arguments
  std::string helpFile;     // opened at topic messageId by the Help button
};

// The controls of the loader dialog, as the dialog model drives them.
class DialogView {
 public:
  virtual ~DialogView() = default;
  // Fields 1000-1003: title, debugger name, interface, ZCB-ID.
  virtual void ShowFields(const std::string& title, const std::string& debugger,
                          const std::string& interface, const std::string& zcb_id) = 0;
  // List 1004's entries, with `selected` chosen.
  virtual void FillCandidates(const std::vector<std::string>& entries, int selected) = 0;
  // List 1004, OK and Cancel enabled (after the search).
  virtual void EnableChoice() = 0;
  // Gives the list the focus and opens it (the proposal was not sure).
  virtual void OpenCandidateList() = 0;
  // List disabled, OK and Cancel hidden, field 1005 shown, repainted at once.
  virtual void ShowConfiguring() = 0;
  // Timer 1; a new start replaces a running one.
  virtual void StartTimer(int milliseconds) = 0;
  virtual void StopTimer() = 0;
  virtual void EndDialog(bool ok) = 0;
};

class LoaderUi {
 public:
  virtual ~LoaderUi() = default;
  // Shows the error dialog (with the exclamation beep) and returns the
  // button chosen: kChoiceOk for kind OK; kChoiceYes or kChoiceNo for kind
  // YES/NO, where closing it another way counts as NO.
  virtual int ShowLoaderError(const LoaderError& error) = 0;
  // Opens the help file on its contents page.
  virtual void OpenHelp(const std::string& help_file) = 0;
  // Shows the loader dialog modally: the front end calls
  // dialog.OnInitDialog(view), then dialog.StartSearch() once the dialog is
  // on screen, forwards its events, and returns when the dialog has ended.
  virtual void RunDialog(CZem71Dlg& dialog) = 0;
};

}  // namespace launcher
