/*
 * Holds what an error or confirmation box shows and turns the first button that ends it into its
 * result.
 */
#include "debugger/session/frame/error_dialog.h"

#include <utility>

CDialogErr::CDialogErr(int code, std::string text, bool confirmation)
    : m_nCode(code),
      m_strText(std::move(text)),
      m_bModal(true),
      m_nDialogId(confirmation ? kDialogConfirmation : kDialogError) {}

CDialogErr CDialogErr::Modeless(int code, std::string text) {
  CDialogErr box;
  box.m_nCode = code;
  box.m_strText = std::move(text);
  return box;
}

const char* CDialogErr::Caption() const {
  return m_nDialogId == kDialogConfirmation ? "CONFIRMATION" : "ERROR";
}

bool CDialogErr::OnButton(DialogButton button) {
  // Once ended, every button returns true and m_bOk stays as first set: Cancel and then OK remains
  // unconfirmed.
  if (m_bEnded || button == DialogButton::kHelp) return m_bEnded;
  m_bEnded = true;
  m_bOk = button == DialogButton::kOk;
  return true;
}
