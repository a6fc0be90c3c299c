// The error and confirmation boxes as the window layer shows them: which
// dialog, which caption, which text, and how a modeless box ends. The
// window layer draws the dialog and reports the button; the box logic
// decides the result.
#pragma once

#include <string>

inline constexpr int kDialogError = 11000;         // "ERROR": OK, Help
inline constexpr int kDialogConfirmation = 11001;  // "CONFIRMATION": OK, CANCEL, Help
inline constexpr int kDialogMessageControl = 11010;
inline constexpr int kDialogIcon = 1050;

enum class DialogButton {
  kOk,
  kCancel,
  kClose,  // the close box or Esc
  kHelp,
};

class CDialogErr {
 public:
  // A modeless error box (it owns itself and goes when closed).
  CDialogErr() = default;
  // A modal box: the confirmation box when `confirmation`, else the error box.
  CDialogErr(int code, std::string text, bool confirmation);
  static CDialogErr Modeless(int code, std::string text);

  int DialogId() const { return m_nDialogId; }
  const char* Caption() const;
  int HelpId() const { return m_nCode; }  // the message number
  const std::string& Text() const { return m_strText; }
  bool Modal() const { return m_bModal; }
  bool HasCancel() const { return m_nDialogId == kDialogConfirmation; }

  // A button was pressed: true when the box ends (Help leaves it open).
  bool OnButton(DialogButton button);
  // A modal box's result: true only when it ended with OK.
  bool Confirmed() const { return m_bEnded && m_bOk; }
  bool Ended() const { return m_bEnded; }

 private:
  int m_nCode = 0;
  std::string m_strText;
  bool m_bModal = false;
  int m_nDialogId = kDialogError;
  bool m_bEnded = false;
  bool m_bOk = false;
};
