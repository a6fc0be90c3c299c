#include "debugger/windows/buttons.h"

namespace dbgwin {

void CButtonBas::OnLButtonUp(bool pushed) {
  if (pushed) m_app.ExecuteCommand(m_strCommand);
}

void CButtonBas::OnKeyUp(bool space) {
  if (space) m_app.ExecuteCommand(m_strCommand);
}

CheckDisplay CCheckBas::Display() const {
  const int32_t s = m_pState != nullptr ? *m_pState : -1;
  return {s >= 0, s > 0};
}

void CCheckBas::Issue() {
  // A disabled box gets no clicks; the test keeps a stray one from issuing.
  if (m_pState == nullptr || *m_pState < 0) return;
  m_app.ExecuteCommand(*m_pState == 0 ? m_spec.commandOff : m_spec.commandOn);
}

void CCheckBas::OnLButtonUp() { Issue(); }

void CCheckBas::OnKeyUp(bool space) {
  if (space) Issue();
}

}  // namespace dbgwin
