// CExtIf1: the first kind of external-program interface, one state and
// command block that every debugger of the user shares. A client writes a
// command line, sets the request flag and polls the flag until the debugger
// has put the command's output in place of the line and cleared it.
#include <cstring>

#include "debugger/session/ext_if.h"
#include "debugger/session/ext_if_support.h"
#include "debugger/command/console.h"

namespace {
constexpr const char* kInitializing = "INITIALIZING";
}  // namespace

CExtIf1::CExtIf1(CZemApp& app, const std::string& blockName) : m_app(app) {
  std::string error;
  // Another debugger of the user may have made the block: it is shared, and
  // each one that starts clears it.
  if (!m_mapping.Create(blockName, sizeof(ExtIfStateBlock), &error)) {
    ext_if::ReportNotMade(error);
    return;
  }
  m_pBlock = static_cast<ExtIfStateBlock*>(m_mapping.Data());
  std::memset(static_cast<void*>(m_pBlock), 0, sizeof(ExtIfStateBlock));
  ext_if::PutText(m_pBlock->szRunState, kInitializing);
}

int CExtIf1::Open() {
  if (!Created()) return 0;
  m_bActive = true;
  return 1;
}

void CExtIf1::Close() { m_bActive = false; }

void CExtIf1::OnNotify(int code) {
  const ext_if::EventScope scope = ext_if::ScopeOf(code);
  if (!Created() || scope == ext_if::EventScope::kNone) return;
  const ext_if::TargetFacts facts = ext_if::ReadTargetFacts(m_app);
  if (ext_if::WritesRunState(scope))
    ext_if::PutText(m_pBlock->szRunState, ext_if::RunStateName(facts.runState));
  if (ext_if::WritesTraceState(scope)) {
    ext_if::PutText(m_pBlock->szTraceState, ext_if::TraceStateName(facts.traceState));
  }
  if (scope == ext_if::EventScope::kAll) {
    ext_if::PutText(m_pBlock->szProgram, ext_if::ProgramFolder(m_app) + ext_if::ProgramName(m_app));
    ext_if::PutText(m_pBlock->szChip, facts.chip);
  }
}

void CExtIf1::Poll() {
  if (!Created() || ext_if::LoadShared(m_pBlock->dwRequest) == 0) return;
  const std::string line = ext_if::TakeText(m_pBlock->szCommand, sizeof m_pBlock->szCommand);
  const ext_if::CapturedCommand answer = ext_if::RunCaptured(line);
  ext_if::PutText(m_pBlock->szCommand, answer.text);
  ext_if::StoreShared(m_pBlock->dwRequest, 0);
}
